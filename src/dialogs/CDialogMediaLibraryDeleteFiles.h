#pragma once

#include "dialogs/CDialogMovingParent.h"

#include <cstdint>

// Asks whether to remove a media-library item whose file is used on the timeline: Yes, Yes to All,
// No, Cancel, and whether to keep confirming. GUI thread.
class CDialogMediaLibraryDeleteFiles : public CDialogMovingParent
{
public:
    explicit CDialogMediaLibraryDeleteFiles(QWidget *parent = nullptr);

    void SetFilePath(const QString &path) { m_strFilePath = path; }
    // Set by Yes to All and by Cancel.
    std::uint8_t m_bApplyToAll = 0;
    // Cleared when the user unticks the confirmation box.
    std::uint8_t m_bConfirm = 1;

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;
    void OnOK() override {}
    void OnCancel() override {}
    bool RouteCommand(UINT id, std::uint16_t code) override;

private:
    QString m_strFilePath;
};
