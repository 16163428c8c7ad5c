/*
 * Ties the preferences window to the view and to the component that checks frame-accurate
 * encoding. The window is created once and filled and read through a host object: each page is
 * filled from a section of the view's options, and an edited copy of that section goes back to the
 * view. The Smart Mode page is supplied separately, with codec lists obtained from the checker and
 * a description of the codecs in use, kept in m_chosenCodecs. The output-file settings are held by
 * their page and read from there. Window and pages may be missing, so the accessors look them up
 * anew and fall back to a default.
 */
#include "shell/CSheartailAppView.h"
#include "shell/CSheartailAppView_PreferencesHost.h"
#include "shell/CSheartailAppView_RunHost.h"
#include "shell/CSheartailAppView_SaveHost.h"
#include "shell/panels/TimelinePanel.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "shell/panels/SavePanel.h"

#include "shell/FrameAccuracyCheck.h"

#include "contracts/EditEngineApi.h"
#include "contracts/SmartComponentsApi.h"
#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/RegisteredMessages.h"
#include "prefs/CControlPreferencesDlg.h"
#include "prefs/CGifExportSettingsDlg.h"
#include "prefs/COutputFilesMaskDlg.h"
#include "prefs/CPlaybackSettingsDialog.h"
#include "prefs/CPreferencesDialog.h"
#include "prefs/CSmartTrimmingDlg.h"
#include "prefs/CViewPreferencesDlg.h"

#include "platform/graph/Interfaces.h"
#include "platform/graph/MediaType.h"
#include "platform/ui/Menu.h"

#include <QDialog>
#include <QWidget>

#include <vector>

using platform::ByteRef;
using platform::Variant;
using platform::graph::IModuleConfig;

namespace {

constexpr const char16_t *kSettingsFileName = u"config.xml";

HRESULT setCheckerText(IModuleConfig &checker, const GUID &parameter, const QString &text)
{
    // The checker takes the name and the value by address, so the value is a local that lives
    // through the call.
    const Variant value(text);
    return checker.SetValue(&parameter, &value);
}

void finishCheck(IModuleConfig &checker)
{
    // Finish closes a session with the checker. Its result is ignored because there is nothing
    // left to undo at that point.
    const Variant finish(editengine::CapabilityCommand::Finish);
    (void)checker.SetValue(&editengine::CapabilityParam::Command, &finish);
}

CSmartTrimmingDlg *smartModePageOf(CPreferencesDialog *window)
{
    // The result is null without a window, without the page, or if the page is of another type.
    // The callers test this one pointer for all three cases.
    return window ? dynamic_cast<CSmartTrimmingDlg *>(window->GetPage(CSmartTrimmingDlg::kTemplateId)) : nullptr;
}

// The log folder the components are given: the log's own while logging is on, else none.
QString componentLogFolder()
{
    return g_Logger.m_logging != 0 ? g_Logger.GetLogFilePath() : QString();
}

} // namespace

// ---- the window ----

void CSheartailAppView::CreatePreferencesWindow()
{
    // The window is made once. A second call must not replace the host, because the existing
    // window holds a reference to it.
    if (m_toolWindows->preferences())
        return;
    // The templates are registered and the host is made before the window, since creating the
    // window uses both.
    prefs::RegisterPreferencesTemplates();
    m_preferencesHost = std::make_unique<PreferencesHost>(*this);
    // The menus only lend themselves to the window: the frame and the view keep them alive.
    const auto lent = [](platform::ui::Menu *menu) {
        // This aliasing constructor takes an empty owner, so the result points at the menu but
        // never deletes it. The menu has to live longer than the window that borrows it.
        return std::shared_ptr<platform::ui::Menu>(std::shared_ptr<void>(), menu);
    };
    // A failure is logged and the program goes on. The methods below test for a missing window and
    // then do nothing or return a default.
    if (!m_toolWindows->createPreferencesWindow(*m_preferencesHost,
                                                {lent(frameMenu()), m_controls.m_timelineMenu, m_controls.m_cutMenu},
                                                QString::fromUtf16(kSettingsFileName)))
        g_Logger << u"CSheartailAppView: the preferences window could not be created\r\n";
}

CPreferencesDialog *CSheartailAppView::GetPreferencesDialog() const
{
    return m_toolWindows->preferences();
}

int CSheartailAppView::TranslateHotKey(const platform::ui::Msg &msg)
{
    CPreferencesDialog *preferences = GetPreferencesDialog();
    // The result 0 means that no hot key was handled, which is also the answer without a window.
    return preferences ? preferences->TranslateHotKey(this, msg.message, msg.wParam, msg.lParam) : 0;
}

void CSheartailAppView::OnPreferences()
{
    // The Smart Mode page is brought up to date before the window is shown, so the user does not
    // see the old codec text.
    InitFiltersList();
    SetChosenCodecsText();
    if (CPreferencesDialog *preferences = GetPreferencesDialog())
        preferences->ShowWindow(true);
}

void CSheartailAppView::ShowPreferencesPage(int templateId)
{
    CPreferencesDialog *preferences = GetPreferencesDialog();
    if (!preferences)
        return;
    (void)preferences->SelectPage(templateId);
    OnPreferences();
}

// ---- the Smart Mode page ----

void CSheartailAppView::InitFiltersList()
{
    g_Logger << u"CSheartailAppView::InitFiltersList\r\n";
    auto *page = smartModePageOf(GetPreferencesDialog());
    // The codec list is asked for only while the page's list 0 is empty. Later calls return here
    // and save the cost of creating the checker.
    if (!page || !page->IsCodecListEmpty(0))
        return;
    platform::ComPtr<IModuleConfig> checker;
    // If the checker cannot be created, the list stays empty and the next call tries again.
    if (FAILED(CreateFrameAccuracyChecker(checker.put())) || !checker)
        return;
    (void)setCheckerText(*checker, editengine::Param::LogFolder, componentLogFolder());
    // An empty key is not passed on, so the checker keeps its own default for it.
    if (const QString key = GetComponentsRegistryPath(); !key.isEmpty())
        (void)setCheckerText(*checker, editengine::Param::ComponentsKey, key);
    (void)setCheckerText(*checker, editengine::Param::ComponentProfile, g_ComponentProfile);
    Variant count;
    // The list is fetched in two calls. The first, with an empty variant, returns the number of
    // codecs; the second gets a block of that many records to fill. For a count of 5 the block is
    // 5 times the record size. A count of zero or less skips the second call.
    if (SUCCEEDED(checker->GetValue(&editengine::CapabilityParam::Codecs, &count)) && count.toInt32() > 0) {
        std::vector<editengine::CodecDescriptorRecord> records(static_cast<std::size_t>(count.toInt32()));
        // The block refers to the vector's memory and does not copy it, so the vector must not be
        // resized between here and SetCodecList.
        Variant block(ByteRef{records.size() * sizeof(editengine::CodecDescriptorRecord), records.data()});
        if (SUCCEEDED(checker->GetValue(&editengine::CapabilityParam::Codecs, &block)))
            page->SetCodecList(records.data(), static_cast<int>(records.size()), true);
    }
    // The session is closed whether or not any codecs were found.
    finishCheck(*checker);
    g_Logger << u"CSheartailAppView::InitFiltersList End\r\n";
}

void CSheartailAppView::UpdateSmartTrimmingPage(const std::vector<FrameAccuracyFilter> &filters)
{
    auto *page = smartModePageOf(GetPreferencesDialog());
    if (!page)
        return;
    // The page's list 1 is cleared before the test for an empty filter list, so that codecs of the
    // previous source do not remain when the new one has none.
    page->ClearCodecList(1);
    if (filters.empty())
        return;
    std::vector<editengine::CodecDescriptorRecord> records(filters.size());
    for (std::size_t i = 0; i < filters.size(); ++i) {
        records[i].kind = filters[i].kind;
        records[i].classId = filters[i].classId;
        records[i].role = filters[i].role;
        // The name is cut to one unit less than the array, which leaves room for the closing zero.
        // An array of 64, for example, would take at most 63 units. The vector creates its records
        // value-initialised, so the rest of the array is already zero.
        const QString name = filters[i].name.left(static_cast<qsizetype>(std::size(records[i].name)) - 1);
        std::copy_n(name.utf16(), name.size(), records[i].name);
    }
    page->SetCodecList(records.data(), static_cast<int>(records.size()), false);
    // The merge works on the list just set, so it has to come after SetCodecList.
    page->MergeFormatCodecs();
}

void CSheartailAppView::SetChosenCodecsText()
{
    auto *page = smartModePageOf(GetPreferencesDialog());
    if (!page)
        return;
    // Works on a copy, so m_chosenCodecs keeps its bar. Only the first bar becomes a line break:
    // "A|B|C" is shown as "A" with "B|C" below it.
    QString text = m_chosenCodecs;
    if (const qsizetype bar = text.indexOf(u'|'); bar >= 0)
        text.replace(bar, 1, QStringLiteral("\r\n"));
    page->SetChosenCodecsText(text);
}

QString CSheartailAppView::GetPreferredCodecsText(bool selector) const
{
    const CSmartTrimmingDlg *page = smartModePageOf(GetPreferencesDialog());
    return page ? page->GetPreferredCodecs(selector) : QString();
}

HRESULT CSheartailAppView::CheckFACapabilityForMediaType(const AM_MEDIA_TYPE *videoType)
{
    // The media type is required; without it the checker is not even created.
    if (!videoType)
        return E_POINTER;
    platform::ComPtr<IModuleConfig> checker;
    if (FAILED(CreateFrameAccuracyChecker(checker.put())) || !checker)
        return E_POINTER;
    // From here on hr carries the first failure. Each following setting is passed only while the
    // earlier ones succeeded, and optional texts are skipped when empty, which does not count as a
    // failure.
    HRESULT hr = setCheckerText(*checker, editengine::Param::LogFolder, componentLogFolder());
    if (const QString key = GetComponentsRegistryPath(); SUCCEEDED(hr) && !key.isEmpty())
        hr = setCheckerText(*checker, editengine::Param::ComponentsKey, key);
    if (SUCCEEDED(hr)) {
        // The variant refers to the caller's media type, which therefore has to stay valid until
        // the check has run.
        const Variant type(ByteRef{sizeof(AM_MEDIA_TYPE), videoType});
        hr = checker->SetValue(&editengine::CapabilityParam::VideoType, &type);
    }
    if (const QString text = GetPreferredCodecsText(true); SUCCEEDED(hr) && !text.isEmpty())
        hr = setCheckerText(*checker, editengine::Param::SmartCodecMode1, text);
    if (const QString text = GetPreferredCodecsText(false); SUCCEEDED(hr) && !text.isEmpty())
        hr = setCheckerText(*checker, editengine::Param::SmartCodecMode0, text);
    // The source name is passed only when a player is open; without one the check relies on the
    // media type alone.
    if (SUCCEEDED(hr) && editingPlayerOwner())
        hr = setCheckerText(*checker, editengine::CapabilityParam::Source, editingPlayerOwner()->GetSourceFileName());
    // The check is not started with incomplete settings.
    if (FAILED(hr))
        return hr;
    const Variant check(editengine::CapabilityCommand::Check);
    // The command runs the check, and only then can its description be read.
    hr = checker->SetValue(&editengine::CapabilityParam::Command, &check);
    if (SUCCEEDED(hr)) {
        Variant description;
        hr = checker->GetValue(&editengine::CapabilityParam::Description, &description);
        // An empty description leaves the previous text in place. A caller that does not want to
        // keep an old text has to clear it first, as OnSmartTrimmingCmd does.
        if (SUCCEEDED(hr) && !description.toText().isEmpty())
            m_chosenCodecs = description.toText();
    }
    finishCheck(*checker);
    return hr;
}

void CSheartailAppView::OnSmartTrimmingCmd()
{
    // The codec text is worked out again here only for this kind of video; for others the page
    // stays as it is.
    if (!IsMp4vVideo())
        return;
    if (HasEditingStreamSelection()) {
        const std::vector<std::int32_t> streams = GetEditingStreams(0);
        platform::graph::MediaType type;
        if (!streams.empty() && SUCCEEDED(source().probe.GetStreamMediaType(kStreamVideo, streams.front(), &type))) {
            // The old text is cleared before the check, so that a failed check leaves an empty
            // text and not the codecs of the earlier choice. It is cleared only once a media type
            // is available to check.
            m_chosenCodecs.clear();
            (void)CheckFACapabilityForMediaType(&type);
        }
    }
    // The page is refreshed even when no check was made, since its codec list may still be empty.
    InitFiltersList();
    SetChosenCodecsText();
}

// ---- the Output Files page ----

namespace {

COutputFilesMaskDlg *outputFilesPageOf(CPreferencesDialog *window)
{
    // Null without a window, so callers can pass GetPreferencesDialog() on without testing it.
    return window ? window->GetOutputFilesPage() : nullptr;
}

} // namespace

void CSheartailAppView::SetUseOutputMask(bool use)
{
    if (COutputFilesMaskDlg *page = outputFilesPageOf(GetPreferencesDialog())) {
        // The page holds this setting, so the change is made there and the window then writes its
        // settings file at once. Without the page nothing is changed or saved.
        page->SetMaskEnabled(use);
        GetPreferencesDialog()->SaveSettings(QString::fromUtf16(kSettingsFileName));
    }
}

void CSheartailAppView::SetBrowseOutputAfterSave(bool browse)
{
    if (COutputFilesMaskDlg *page = outputFilesPageOf(GetPreferencesDialog())) {
        // Saved at once like the mask switch, so the choice is kept even if the preferences window
        // is never opened.
        page->SetBrowseOutputEnabled(browse);
        GetPreferencesDialog()->SaveSettings(QString::fromUtf16(kSettingsFileName));
    }
}

QString CSheartailAppView::GetOutputMask() const
{
    const COutputFilesMaskDlg *page = outputFilesPageOf(GetPreferencesDialog());
    return page ? page->GetMask() : QString();
}

bool CSheartailAppView::IsOutputMaskEnabled() const
{
    const COutputFilesMaskDlg *page = outputFilesPageOf(GetPreferencesDialog());
    // A missing page counts as a mask that is switched off.
    return page && page->IsMaskEnabled();
}

bool CSheartailAppView::ConfirmOutputMask()
{
    COutputFilesMaskDlg *page = outputFilesPageOf(GetPreferencesDialog());
    // With no page there is no mask to confirm, so the answer is yes. Otherwise the page decides.
    return !page || page->ConfirmMaskWithoutNumber();
}

void CSheartailAppView::ShowOutputMaskPage(QWidget *)
{
    CPreferencesDialog *preferences = GetPreferencesDialog();
    // Both are tested before the modal loop starts; without the page there would be nothing to
    // show the user.
    if (!preferences || !outputFilesPageOf(preferences))
        return;
    (void)preferences->SelectPage(COutputFilesMaskDlg::kTemplateId);
    // Modal until the window closes (it hides itself): the other windows wait meanwhile. The main
    // window is not disabled, which would disable this window with it (it is the view's child).
    if (QDialog *dialog = preferences->GetDialogWidget()) {
        // The modality is remembered and put back after exec, because the same window is also
        // opened without blocking the others, through OnPreferences.
        const Qt::WindowModality modality = dialog->windowModality();
        dialog->setWindowModality(Qt::ApplicationModal);
        (void)dialog->exec();
        dialog->setWindowModality(modality);
    }
}

QString CSheartailAppView::MakeMaskedOutputName() const
{
    return m_save->MakeMaskedOutputName();
}

const COutputFilesMaskDlg *CSheartailAppView::SaveHost::OutputFilesPage() const
{
    // Defined here because the page lookup is local to this source. The page may be null, and the
    // caller has to allow for that.
    return outputFilesPageOf(m_view.GetPreferencesDialog());
}

bool CSheartailAppView::RunHost::BrowseOutputOnComplete()
{
    const COutputFilesMaskDlg *page = outputFilesPageOf(m_view.GetPreferencesDialog());
    // Without the page the output folder is not opened after a run.
    return page && page->IsBrowseOutputEnabled();
}

// ---- the view as the window's host ----

namespace {

// The page, if it is of that type, fills its controls from its section's record.
template <class Page, class Record>
void fillPage(CDialogBGColor &page, const Record &record)
{
    // A page of another type is left alone, so a kind that does not match its page has no effect.
    if (auto *typed = dynamic_cast<Page *>(&page))
        typed->Fill(record);
}

// The page, if it is of that type, writes its controls into a copy of its section's record, which
// the view takes: what the view does with a change needs the record as it was.
template <class Page, class Record>
void applyPage(CDialogBGColor &page, const Record &record, CSheartailAppView &view,
               void (CSheartailAppView::*take)(const Record &))
{
    if (auto *typed = dynamic_cast<Page *>(&page)) {
        Record edited = record;
        typed->Write(edited);
        (view.*take)(edited);
    }
}

} // namespace

void CSheartailAppView::PreferencesHost::FillPreferencesPage(int kind, CDialogBGColor &page)
{
    const shell::ViewOptions &o = m_view.m_options;
    switch (kind) {
    case CSmartTrimmingDlg::kKind:
        // This page shows a single value from the options, so it is set directly and not through a
        // section record.
        if (auto *smart = dynamic_cast<CSmartTrimmingDlg *>(&page))
            smart->SetAccuracyMode(o.m_DefaultTrimmAccuracyMode);
        break;
    case CPlaybackSettingsDialog::kKind:
        // The record type is named explicitly, so the options are passed as their playback section
        // and the page cannot reach the other sections. The cases below do the same with theirs.
        fillPage<CPlaybackSettingsDialog, prefs::PlaybackPreferences>(page, o);
        break;
    case CViewPreferencesDlg::kKind:
        fillPage<CViewPreferencesDlg, prefs::ViewPreferences>(page, o);
        break;
    case CControlPreferencesDlg::kKind:
        fillPage<CControlPreferencesDlg, prefs::ControlPreferences>(page, o);
        break;
    case CGifExportSettingsDlg::kKind:
        fillPage<CGifExportSettingsDlg, prefs::GifExportPreferences>(page, o);
        break;
    default:
        break;
    }
}

void CSheartailAppView::PreferencesHost::ApplyPreferencesPage(int kind, CDialogBGColor &page)
{
    // The options are read-only here. Changes go through the view's setters, which can compare the
    // new record with the old one and act on the difference.
    const shell::ViewOptions &o = m_view.m_options;
    CSheartailAppView &v = m_view;
    switch (kind) {
    case CSmartTrimmingDlg::kKind:
        // The page has no value to give while neither accuracy is chosen.
        if (auto *smart = dynamic_cast<CSmartTrimmingDlg *>(&page); smart && smart->GetAccuracyMode() >= 0)
            v.SetSmartTrimmingPreferences({smart->GetAccuracyMode()});
        break;
    case CPlaybackSettingsDialog::kKind:
        // The page writes into a copy of the section, so fields without a control on the page keep
        // their present values when the record is handed to the setter.
        applyPage<CPlaybackSettingsDialog, prefs::PlaybackPreferences>(page, o, v,
                                                                       &CSheartailAppView::SetPlaybackPreferences);
        break;
    case CViewPreferencesDlg::kKind:
        applyPage<CViewPreferencesDlg, prefs::ViewPreferences>(page, o, v, &CSheartailAppView::SetViewPreferences);
        break;
    case CControlPreferencesDlg::kKind:
        applyPage<CControlPreferencesDlg, prefs::ControlPreferences>(page, o, v,
                                                                     &CSheartailAppView::SetControlPreferences);
        break;
    case CGifExportSettingsDlg::kKind:
        applyPage<CGifExportSettingsDlg, prefs::GifExportPreferences>(page, o, v,
                                                                      &CSheartailAppView::SetGifExportPreferences);
        break;
    default:
        break;
    }
}

void CSheartailAppView::PreferencesHost::SetButtonHotKey(int buttonId, const QString &keyName)
{
    // The cast gives null both for an id without a control and for a control that is no skin
    // button, and in both cases the key name is dropped.
    if (auto *button = dynamic_cast<controls::CSkinButton *>(m_view.GetDlgItem(buttonId)))
        button->AddHotkeyToTooltip(keyName);
}

void CSheartailAppView::PreferencesHost::OnHotKeyNamesPushed()
{
    // The timeline control copies its context menu's texts when it is handed the menu.
    if (m_view.m_timeline)
        m_view.m_timeline->setContextMenu();
}

void CSheartailAppView::PreferencesHost::OnPreferredCodecsChanged()
{
    // The message is posted, not sent: this call returns to the preferences window first, and the
    // codec check runs later from the message queue.
    m_view.PostMessage(WM_SMART_TRIMMING_CMD);
}
