#pragma once

#include "platform/ui/Messages.h"

#include <QString>
#include <QStringList>

namespace shell {

class IControlTextsPanelHost;
struct ControlOptions;
struct ViewControls;

// The view's tooltips and the captions that are not drawn from bitmaps, all from the language
// lookup; the shortcut hints name their keys with names that are localised themselves. GUI thread.
class ControlTextsPanel
{
public:
    // The options are the view's section of the kind new markers get; widgets are the view's
    // controls the texts go to.
    ControlTextsPanel(IControlTextsPanelHost &host, const ControlOptions &controls, const ViewControls &widgets)
        : m_host(host), m_controls(controls), m_widgets(widgets)
    {}
    ControlTextsPanel(const ControlTextsPanel &) = delete;
    ControlTextsPanel &operator=(const ControlTextsPanel &) = delete;

    // The tooltips and the captions in the current language; run at start and again after a
    // language change.
    void updateTooltips();
    void localizeControlTexts();
    // The save caption's left margin: with its leading blanks it starts right of the icon.
    void fitSaveCaptionRoom();
    // The marker-kind button's caption and tooltip for the current kind.
    void showMarkerKindText();

    // The scale slider's tick names before a source numbers its zoom steps.
    static QStringList scaleTickNames();
    // A key's name in hints: the text of key, whose default is the keyboard layout's name of vk.
    static QString hintKeyName(const QString &key, UINT vk);

private:
    // GUI thread.
    IControlTextsPanelHost &m_host;
    const ControlOptions &m_controls;
    const ViewControls &m_widgets;
};

} // namespace shell
