#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace platform::ui {

// The kinds of control a dialog template can hold. Placeholder is an empty child widget that a
// skinned control takes over (or that only marks a place).
enum class ControlKind {
    PushButton,
    DefPushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Static,
    Edit,
    MultiLineEdit,
    ComboBox,
    ListBox,
    Placeholder,
};

struct DialogControl
{
    int id = 0;
    ControlKind kind = ControlKind::Placeholder;
    QString text;
    QRect rect;
    bool visible = true;
    bool enabled = true;
    bool groupStart = false; // a radio button that starts a new group; on another control, ends the group
};

// A dialog's layout, made in code by the builder registered for its template id.
struct DialogTemplate
{
    QSize size;
    QString caption;
    bool popup = true; // no caption bar and no border
    std::vector<DialogControl> controls;
};

// The builders by template id; each dialog of the program registers its own. GUI thread.
class DialogTemplates
{
public:
    using Builder = std::function<DialogTemplate()>;
    static void Register(int templateId, Builder builder);
    // A popup of the given size whose controls its dialog makes itself; registering again replaces it.
    static void RegisterPopup(int templateId, QSize size);
    static std::optional<DialogTemplate> Find(int templateId);
    // Whether a template is registered, without building it.
    static bool Has(int templateId);
};

} // namespace platform::ui
