#pragma once

#include "dialogs/CDialogMovingParent.h"
#include "dialogs/DialogIds.h"
#include "platform/ui/Painting.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace controls {
class CSkinEditGeneral;
class CSkinStatic;
} // namespace controls

// Asks where the repaired copy of a damaged file goes: proposes "<name>_repaired" beside it, shows the
// space the copy needs against the free space where it goes, and answers IDOK only for a complete path
// that is not the source, may be replaced, has its folder and has room. GUI thread.
class CBrowseRepairDlg : public CDialogMovingParent
{
public:
    // The free bytes of the volume of an existing folder.
    using FreeSpaceSource = std::function<std::int64_t(const QString &folder)>;

    CBrowseRepairDlg(QWidget *parent, const QString &title, const QString &sourcePath);

    QString GetOutputPath() const { return m_strOutputPath; }
    std::int64_t GetRequiredSize() const { return m_nRequiredSize; }
    // The free space of the output path's nearest existing folder (0 for a path that is not absolute).
    std::int64_t GetFreeSpace() const;
    // Replaces the query of the file system (tests give a volume of their own).
    void SetFreeSpaceSource(FreeSpaceSource source) { m_freeSpace = std::move(source); }

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;
    void OnOK() override;
    bool RouteCommand(UINT id, std::uint16_t code) override;

private:
    void UpdateSizeText();
    void OnPathChanged();
    void OnBrowse();
    void OnOkClicked();
    // The checks of OK in their order; false (after telling why) leaves the dialog open.
    bool pathAccepted();

    controls::CSkinStatic *m_title = nullptr;
    controls::CSkinStatic *m_size = nullptr;
    controls::CSkinEditGeneral *m_edit = nullptr;
    QString m_strTitle;
    QString m_strSourcePath;
    QString m_strOutputPath;
    std::int64_t m_nRequiredSize = 0;
    FreeSpaceSource m_freeSpace;
};

namespace dialogs {
// The size text while the free space is below the required size.
inline constexpr COLORREF kNoRoomColor = RGB(200, 0, 0);
} // namespace dialogs
