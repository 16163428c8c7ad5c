#include "dialogs/CDlgSmallWnd.h"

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
        {248, {509, 170}},
        {451, {463, 183}},
        {566, {509, 155}},
        {396, {463, 250}},
        {421, {463, 183}},
        {169, {463, 174}},
        {207, {463, 183}},
        {352, {463, 183}},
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
