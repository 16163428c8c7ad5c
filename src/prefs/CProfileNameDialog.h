#pragma once

#include "platform/ui/Dialog.h"
#include "prefs/PrefsIds.h"

#include <QString>

// Asks for the name of a new hotkey profile. GUI thread only.
class CProfileNameDialog : public platform::ui::Dialog
{
public:
    static constexpr int kTemplateId = prefs::profileName::kTemplateId;
    static constexpr int kEditId = prefs::profileName::kEditId;
    static constexpr int kLabelId = prefs::profileName::kLabelId;

    explicit CProfileNameDialog(QWidget *parent = nullptr);

    // The name taken from the edit by OK; empty before.
    const QString &GetName() const { return m_name; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QString m_name;
};
