/*
 * Keeps the built-in key assignments of the two hotkey pages as constant rows, turns them into
 * HotKeyAction lists, and forms the texts under which actions and keys are shown. Both public
 * builders go through BuildTable, which resolves names as it copies each row, so a list keeps the
 * language it was built in until it is built again. Translated texts are looked up by key, with a
 * string resource, an English word or the keyboard layout's own key name as the default.
 * FormatHotKeyName joins the modifier names to the key name, and MenuTextWithKey puts such a text
 * behind a menu caption.
 */
#include "prefs/HotKeyTables.h"

#include "controls/ControlIds.h"
#include "core/InterfaceLanguage.h"
#include "core/ResourceStrings.h"
#include "platform/ui/Keyboard.h"

#include <array>
#include <initializer_list>

using namespace platform::ui;

namespace prefs {

namespace {

// The commands and buttons the rows name.
namespace batchCmd = controls::taskListCmd;
using namespace controls::commands;

// The group becomes the first part of an action's name through GroupText. A new value needs a case
// there as well, otherwise its actions would be named " : " and the action text, with nothing in
// front.
enum class Group { File, Edit, Zoom, Navigation, Tools };

// One built-in assignment in constant form. It holds keys and ids instead of finished texts,
// because the language is known only when BuildTable or GetActionName runs.
struct DefaultRow
{
    Group group;
    const char *key;
    // Used twice: its resource text is the default when the translation is looked up, and
    // GetActionName finds the row by it. The ids differ across both tables, and a new row must
    // keep that so, since the search stops at the first match.
    std::uint32_t resourceId;
    std::uint16_t actionId;
    // Zero means that the action starts without a key, as in the row for batchCmd::SaveTaskListAs;
    // FormatHotKeyName gives an empty text for it while the modifiers are zero too.
    std::uint16_t virtualKey;
    // A sum of modifier bits. The arrow, paging, Home, End and Delete rows all include 8, the
    // extended bit, so 12 is 8 + 4, 10 is 8 + 2 and 9 is 8 + 1. Leaving the 8 out would make
    // LayoutKeyName ask for the plain twin of the key.
    std::uint16_t modifiers;
    // Further commands that belong to the same action, such as kCmdPause beside kCmdPlay. The list
    // only refers to an array that lives as long as the table, so BuildTable copies the values
    // into a vector.
    std::initializer_list<std::uint16_t> also;
    std::initializer_list<int> buttons;
};

// The rows keep their order: the stored profiles index their actions by it.
const std::array<DefaultRow, 34> kMainRows{{
    {Group::File, "spl_hk_open_media_file", 133, kCmdOpenMediaFile, 'O', 2, {}, {}},
    {Group::File, "spl_hk_save_media_file_as", 134, kCmdSaveMediaFileAs, 'S', 2, {}, {}},
    {Group::Edit, "spl_hk_play_pause", 135, kCmdPlay, VK_SPACE, 0, {kCmdPause}, {kCtlPlay, kCtlPause}},
    {Group::Edit,
     "spl_act_add_marker_begin",
     137,
     kCmdAddBeginMarker,
     'N',
     0,
     {kCmdContextAddBeginMarker, kCmdCutMenuAddBeginMarker},
     {kCtlAddBeginMarker}},
    {Group::Edit,
     "spl_add_marker_end",
     202,
     kCmdAddEndMarker,
     'M',
     0,
     {kCmdContextAddEndMarker, kCmdCutMenuAddEndMarker},
     {kCtlAddEndMarker}},
    {Group::Edit,
     "spl_delete_marker",
     138,
     kCmdRemoveMarkers,
     VK_DELETE,
     8,
     {kCmdContextRemoveMarkers},
     {kCtlRemoveMarkers}},
    {Group::Edit,
     "spl_act_keep_fragment",
     139,
     kCmdKeepSelectedFragment,
     'S',
     0,
     {kCmdContextKeepSelectedFragment},
     {kCtlKeepFragment}},
    {Group::Edit,
     "spl_act_cut_out_fragment",
     140,
     kCmdCutOutSelectedFragment,
     'D',
     0,
     {kCmdContextCutOutSelectedFragment, kCmdCutMenuSelectedFragment},
     {kCtlCutFragment}},
    {Group::Edit,
     "spl_cut_out_prev_fragment",
     203,
     kCmdCutOutPreviousFragment,
     'F',
     0,
     {kCmdContextCutOutPreviousFragment, kCmdCutMenuPreviousFragment},
     {kCtlCutPrevFragment}},
    {Group::Edit, "spl_act_clear_all_markers", 141, kCmdClearAllMarkers, 'C', 2, {kCmdContextClearAllMarkers}, {}},
    {Group::Edit,
     "spl_act_invert_time_line_fragments",
     142,
     kCmdInvertTimeLineFragments,
     'I',
     0,
     {kCmdContextInvertFragments},
     {kCtlInvert}},
    {Group::Edit, "spl_start_trimming", 144, kCmdSave, 'T', 2, {}, {kCtlSave}},
    {Group::Edit, "spl_undo", 188, kCmdUndo, 'Z', 2, {}, {}},
    {Group::Edit, "spl_redo", 189, kCmdRedo, 'Y', 2, {}, {}},
    {Group::Zoom, "spl_move_scaled_area_right", 145, kCmdMoveScaledAreaRight, VK_RIGHT, 12, {}, {}},
    {Group::Zoom, "spl_move_scaled_area_left", 146, kCmdMoveScaledAreaLeft, VK_LEFT, 12, {}, {}},
    {Group::Zoom, "spl_move_zoom_in", 147, kCmdZoomIn, VK_ADD, 0, {}, {}},
    {Group::Zoom, "spl_move_zoom_out", 148, kCmdZoomOut, VK_SUBTRACT, 0, {}, {}},
    {Group::Zoom, "spl_maximize_zoom", 149, kCmdMaximizeZoom, VK_DIVIDE, 0, {}, {}},
    {Group::Zoom, "spl_reset_zoom", 150, kCmdResetZoom, VK_MULTIPLY, 0, {}, {}},
    {Group::Navigation, "spl_next_k_frame", 151, kCmdNextKFrame, VK_RIGHT, 8, {}, {kCtlNextKeyFrame}},
    {Group::Navigation, "spl_previous_k_frame", 152, kCmdPreviousKFrame, VK_LEFT, 8, {}, {kCtlPrevKeyFrame}},
    {Group::Navigation, "spl_next_frame", 153, kCmdNextFrame, VK_RIGHT, 10, {}, {}},
    {Group::Navigation, "spl_previous_frame", 154, kCmdPreviousFrame, VK_LEFT, 10, {}, {}},
    {Group::Navigation, "spl_jump_to_2_min_forward", 155, kCmdJumpTwoMinForward, VK_RIGHT, 9, {}, {}},
    {Group::Navigation, "spl_jump_to_2_min_backward", 156, kCmdJumpTwoMinBackward, VK_LEFT, 9, {}, {}},
    {Group::Navigation, "spl_jump_to_1_20th_forward", 157, kCmdJumpTwentiethForward, VK_PRIOR, 8, {}, {}},
    {Group::Navigation, "spl_jump_to_1_20th_backward", 158, kCmdJumpTwentiethBackward, VK_NEXT, 8, {}, {}},
    {Group::Navigation, "spl_jump_to_movie_end", 159, kCmdJumpToMovieEnd, VK_END, 8, {}, {}},
    {Group::Navigation, "spl_jump_to_movie_start", 160, kCmdJumpToMovieStart, VK_HOME, 8, {}, {}},
    {Group::Navigation, "spl_select_next_marker", 161, kCmdSelectNextMarker, VK_TAB, 0, {}, {}},
    {Group::Navigation, "spl_select_previous_marker", 162, kCmdSelectPreviousMarker, VK_TAB, 1, {}, {}},
    {Group::Navigation, "spl_select_slider_cursor", 163, kCmdSelectSliderCursor, VK_TAB, 2, {}, {}},
    {Group::Tools, "spl_hk_preferences", 199, kCmdPreferences, 'P', 2, {}, {}},
}};

// The array size must equal the number of rows. One row too many does not compile, but one too few
// leaves a zeroed row at the end, which BuildTable would turn into a File action with no command
// and no key.
const std::array<DefaultRow, 9> kBatchManagerRows{{
    {Group::File, "spl_hk_load_task_list", 129, batchCmd::LoadTaskList, 'O', 2, {}, {}},
    {Group::File, "spl_hk_save_task_list_as", 130, batchCmd::SaveTaskListAs, 0, 0, {}, {}},
    {Group::File, "spl_hk_save_task_list", 201, batchCmd::SaveTaskList, 'S', 2, {}, {}},
    {Group::Edit, "spl_add_task_to_batch_queue", 182, batchCmd::AddTask, 'A', 0, {}, {}},
    {Group::Edit, "spl_update_task", 183, batchCmd::UpdateTask, 'U', 0, {}, {}},
    {Group::Edit, "spl_delete_selected_tasks", 184, batchCmd::DeleteSelected, VK_DELETE, 8, {}, {}},
    {Group::Edit, "spl_delete_selected_fragment", 185, batchCmd::DeleteSelectedFragment, VK_DELETE, 9, {}, {}},
    {Group::Edit, "spl_start_batch_processing", 186, batchCmd::StartAll, 'T', 2, {}, {}},
    {Group::Edit, "spl_start_batch_processing_for_selected", 187, batchCmd::StartSelected, 'T', 1, {}, {}},
}};

QString GroupText(Group group)
{
    switch (group) {
    case Group::File:
        return GetLocalizedString("spl_file", "File");
    case Group::Edit:
        return GetLocalizedString("spl_edit", "Edit");
    case Group::Zoom:
        return GetLocalizedString("spl_zoom", "Zoom");
    case Group::Navigation:
        return GetLocalizedString("spl_navigation", "Navigation");
    case Group::Tools:
        return GetLocalizedString("spl_hk_tools", "Tools");
    }
    // Reached only by a value outside the enumerators; the empty text then leaves the action's
    // name without a group.
    return QString();
}

// Produces one action per row in the order of the rows, which the stored profiles rely on. The
// template takes the table size from the array, so both tables share this code.
template <std::size_t N>
std::vector<HotKeyAction> BuildTable(const std::array<DefaultRow, N> &rows)
{
    std::vector<HotKeyAction> table;
    table.reserve(N);
    for (const DefaultRow &row : rows) {
        HotKeyAction action;
        action.moreCommandIds.assign(row.also.begin(), row.also.end());
        action.buttonIds.assign(row.buttons.begin(), row.buttons.end());
        action.actionId = row.actionId;
        // The name reads as group, " : ", action text, for example "File : " followed by the text
        // for spl_hk_save_task_list. GetActionName returns the same action text without the group.
        action.name = GroupText(row.group) + QStringLiteral(" : ") +
                      GetLocalizedString(QString::fromLatin1(row.key), LoadResourceString(row.resourceId));
        action.virtualKey = row.virtualKey;
        action.modifiers = row.modifiers;
        table.push_back(std::move(action));
    }
    return table;
}

// The keyboard layout's name of a key; bit 3 of the modifiers picks the extended twin.
QString LayoutKeyName(UINT vk, std::uint16_t modifiers)
{
    // GetKeyNameText expects the layout of a key message's lParam, with the scan code from bit 16
    // and the extended flag in bit 24. The right arrow has scan code 0x4D, which gives 0x004D0000,
    // and 0x014D0000 with the flag; without the flag the name is that of the keypad key sharing
    // the code.
    const LPARAM lParam = static_cast<LPARAM>(MapVirtualKey(vk, MAPVK_VK_TO_VSC)) << 16;
    if (modifiers & kModExtended) {
        // Keys without an extended twin (F6 to F12, Num Lock, the keypad digits) carry the bit
        // when captured from their own message; they keep their plain name.
        const QString extended = GetKeyNameText(lParam | (LPARAM(1) << 24));
        if (!extended.isEmpty())
            return extended;
    }
    return GetKeyNameText(lParam);
}

// The localisation key of the keys whose names the language files carry; null for the others.
const char *KeyNameKey(UINT vk)
{
    static const char *const kNumpad[] = {"spl_num0", "spl_num1", "spl_num2", "spl_num3", "spl_num4",
                                          "spl_num5", "spl_num6", "spl_num7", "spl_num8", "spl_num9"};
    static const char *const kFunction[] = {"spl_f1", "spl_f2", "spl_f3", "spl_f4",  "spl_f5",  "spl_f6",
                                            "spl_f7", "spl_f8", "spl_f9", "spl_f10", "spl_f11", "spl_f12"};
    // The key codes of each range are consecutive, so the distance from the first one is the
    // index: VK_F5 is 0x74, and 0x74 - 0x70 = 4 picks "spl_f5". The arrays must keep the order of
    // the codes.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return kNumpad[vk - VK_NUMPAD0];
    if (vk >= VK_F1 && vk <= VK_F12)
        return kFunction[vk - VK_F1];
    switch (vk) {
    case VK_TAB:
        return "spl_tab";
    case VK_CAPITAL:
        return "spl_capslock";
    case VK_SPACE:
        return "spl_space";
    case VK_PRIOR:
        return "spl_pageup";
    case VK_NEXT:
        return "spl_pagedown";
    case VK_END:
        return "spl_end";
    case VK_HOME:
        return "spl_home";
    case VK_LEFT:
        return "spl_left";
    case VK_UP:
        return "spl_up";
    case VK_RIGHT:
        return "spl_right";
    case VK_DOWN:
        return "spl_down";
    case 0x2A: // VK_PRINT
        return "spl_print";
    case VK_MULTIPLY:
        return "spl_nummult";
    case VK_ADD:
        return "spl_numadd";
    case VK_SUBTRACT:
        return "spl_numsubst";
    case VK_DECIMAL:
        return "spl_numdel";
    case VK_DIVIDE:
        return "spl_numdiv";
    case VK_NUMLOCK:
        return "spl_numlock";
    case VK_SCROLL:
        return "spl_scrolllock";
    case VK_INSERT:
        return "spl_insert";
    case VK_DELETE:
        return "spl_delete";
    case VK_SNAPSHOT:
        return "spl_printscreen";
    default:
        // Letters, digits and punctuation end here, and FormatHotKeyName then shows the layout's
        // name for them.
        return nullptr;
    }
}

} // namespace

std::vector<HotKeyAction> BuildMainDefaultHotKeys()
{
    return BuildTable(kMainRows);
}

std::vector<HotKeyAction> BuildBatchManagerDefaultHotKeys()
{
    return BuildTable(kBatchManagerRows);
}

QString GetActionName(std::uint32_t stringResourceId)
{
    // A generic lambda, because the two tables are arrays of different sizes and so of different
    // types.
    auto find = [stringResourceId](const auto &rows) -> const DefaultRow * {
        for (const DefaultRow &row : rows) {
            if (row.resourceId == stringResourceId)
                return &row;
        }
        return nullptr;
    };
    const DefaultRow *row = find(kMainRows);
    if (!row)
        row = find(kBatchManagerRows);
    return row ? GetLocalizedString(QString::fromLatin1(row->key), LoadResourceString(stringResourceId)) : QString();
}

QString FormatHotKeyName(std::uint16_t virtualKey, std::uint16_t modifiers)
{
    constexpr UINT kCancel = 0x03;
    // Only a zero key together with zero modifiers counts as no key; modifiers without a key still
    // give their own text.
    if ((virtualKey == 0 && modifiers == 0) || virtualKey == kCancel || virtualKey == VK_PAUSE)
        return QString();
    QString text;
    const QString separator = QStringLiteral(" + ");
    // The order Ctrl, Shift, Alt is fixed by these three steps, whatever order the keys were
    // pressed in. The extended bit adds no text of its own and only affects the layout name below.
    if (modifiers & kModCtrl)
        text += GetLocalizedString(QStringLiteral("spl_ctrl"), LayoutKeyName(VK_CONTROL, 0)) + separator;
    if (modifiers & kModShift)
        text += GetLocalizedString(QStringLiteral("spl_shift"), LayoutKeyName(VK_SHIFT, 0)) + separator;
    if (modifiers & kModAlt)
        text += GetLocalizedString(QStringLiteral("spl_alt"), LayoutKeyName(VK_MENU, 0)) + separator;
    // Fetched for every key, since it is the default for keys with a translation and the whole
    // name for the others.
    const QString layoutName = LayoutKeyName(virtualKey, modifiers);
    if (const char *key = KeyNameKey(virtualKey))
        text += GetLocalizedString(QString::fromLatin1(key), layoutName);
    else
        text += layoutName;
    return text;
}

QString DefaultProfileName()
{
    return GetLocalizedString(QStringLiteral("spl_default_profile"), LoadResourceString(176));
}

QString MenuTextWithKey(const QString &itemText, const QString &keyName)
{
    // Cutting at the old tab lets the text be replaced again and again: in "Undo\tCtrl + Z" the
    // tab is at 4, so only "Undo" is kept. An empty key name removes the old key but leaves a tab
    // at the end.
    const qsizetype tab = itemText.indexOf(QLatin1Char('\t'));
    return (tab < 0 ? itemText : itemText.left(tab)) + QLatin1Char('\t') + keyName;
}

} // namespace prefs
