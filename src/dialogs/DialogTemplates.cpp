#include "dialogs/CDlgSmallWnd.h"

#include "dialogs/DialogIds.h"
#include "platform/ui/DialogTemplate.h"

#include <initializer_list>
#include <utility>

using namespace platform::ui;

namespace dialogs {

// The shared dialogs are caption-less pop-ups whose skinned controls are made and placed in code;
// the templates fix only the first size.
void RegisterDialogTemplates()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    const std::initializer_list<std::pair<int, QSize>> sizes = {
        {kOkBoxTemplate, {463, 183}},
        {kYesNoTemplate, {463, 183}},
        {kYesNoCancelTemplate, {463, 183}},
        {askBeforeTrim::kTemplate, {509, 170}},
        {applyProjSettings::kTemplate, {463, 183}},
        {mediaLibraryDelete::kTemplate, {509, 155}},
        {timeModeSwitch::kTemplate, {463, 250}},
        {closeAfter::kTemplate, {463, 183}},
        {progress::kTemplate, {463, 174}},
        {kIndexerTemplate, {463, 183}},
        {kBrowseRepairTemplate, {463, 183}},
    };
    for (const auto &[id, size] : sizes) {
        const QSize s = size;
        DialogTemplates::Register(id, [s] {
            DialogTemplate t;
            t.size = s;
            t.popup = true;
            return t;
        });
    }
}

} // namespace dialogs
