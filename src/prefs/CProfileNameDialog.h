#pragma once

#include "platform/ui/Dialog.h"

#include <QString>

// Asks for the name of a new hotkey profile. GUI thread only.
class CProfileNameDialog : public platform::ui::Dialog
{
public:
    static constexpr int kTemplateId = 298;
    static constexpr int kEditId = 1139;
    static constexpr int kLabelId = 1141;

    explicit CProfileNameDialog(QWidget *parent = nullptr);

    // The name taken from the edit by OK; empty before.
    const QString &GetName() const { return m_name; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QString m_name;
};
