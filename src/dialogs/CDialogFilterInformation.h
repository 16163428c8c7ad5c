#pragma once

#include "dialogs/DialogIds.h"
#include "platform/ui/Dialog.h"

#include <QString>

#include <array>

class QPlainTextEdit;

namespace controls {
class CSkinButton;
}

namespace dialogs {

// The program's media components, one block of text each (name, version, registered or not, module
// path), in one read-only text box. Modal. GUI thread.
class CDialogFilterInformation : public platform::ui::Dialog
{
public:
    static constexpr int kText = filterInformation::kText;
    static constexpr int kMaxBlocks = 100;

    explicit CDialogFilterInformation(QWidget *parent = nullptr);
    ~CDialogFilterInformation() override;

    // Stores the block at index (0 to 99; others are ignored), replacing what was there.
    void AddFilter(int index, const QString &name, const QString &version, const QString &path);
    // An empty version marks a component that is not registered: no version and no path then.
    static QString FormatBlock(const QString &name, const QString &version, const QString &path);
    // The blocks added so far, in index order.
    QString GetText() const;
    QPlainTextEdit *TextBox() const { return m_text; }
    controls::CSkinButton *OkButton() const { return m_ok; }

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Layout();

    std::array<QString, kMaxBlocks> m_blocks;
    int m_calls = 0;
    QPlainTextEdit *m_text = nullptr;
    controls::CSkinButton *m_ok = nullptr;
};

} // namespace dialogs
