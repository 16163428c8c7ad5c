#pragma once

#include "platform/ui/Painting.h"
#include "platform/ui/Window.h"

#include <QString>
#include <QWidget>

#include <vector>

class CHotKeyWnd;

namespace controls {
class CSkinButton;
}

// The hotkey page's list: group headers and action rows with their keys, a clear button on the
// selected action row and an inline key editor. GUI thread only.
class CHotKeyListCtrl : public QWidget, public platform::ui::Window
{
public:
    static constexpr int kRowHeight = 24;
    static constexpr int kKeyColumnWidth = 111;

    struct Row
    {
        bool isHeader = false;
        QString text;
        QString keyText;
        int actionIndexPlusOne = 0; // 0 for a header
    };

    explicit CHotKeyListCtrl(QWidget *parent = nullptr);

    void SetClearButtonBitmap(int bitmapId);
    void SetTextColor(COLORREF color) { m_textColor = color; }

    void ResetContent();
    void AddRow(Row row);
    void SetRowKeyText(int actionIndex, const QString &keyText);
    int GetCount() const { return static_cast<int>(m_rows.size()); }
    const Row &GetRow(int index) const { return m_rows[static_cast<std::size_t>(index)]; }
    int GetCurSel() const { return m_selected; }
    void SetCurSel(int index);
    // Opens the key editor on the selected action row; false on a header or without a selection.
    bool OpenEditor();

    CHotKeyWnd *KeyEditor() const { return m_editor; }
    controls::CSkinButton *ClearButton() const { return m_clear; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect RowRect(int index) const;
    void PlaceClearButton();

    std::vector<Row> m_rows;
    int m_selected = -1;
    controls::CSkinButton *m_clear = nullptr; // child, control id 1
    CHotKeyWnd *m_editor = nullptr;           // child
    COLORREF m_textColor = RGB(242, 242, 242);
};
