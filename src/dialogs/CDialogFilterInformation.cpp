/*
 * Lists filters with their version, registration state and path in a read-only text box. AddFilter
 * formats an entry into its slot, GetText joins the slots, and Layout puts the joined text into
 * the box. OnInitDialog creates the controls and lays them out, and each later activation does so
 * again, which brings in filters added in the meantime.
 */
#include "dialogs/CDialogFilterInformation.h"

#include "controls/CMemDC.h"
#include "controls/CSkinButton.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/DialogTemplate.h"

#include <QPainter>
#include <QPlainTextEdit>

#include <algorithm>

using namespace platform::ui;

namespace dialogs {

namespace {

// The box the layout works in.
constexpr int kBoxWidth = 332;
constexpr int kBoxHeight = 394;
constexpr COLORREF kCaptionColor = RGB(242, 242, 242);
constexpr COLORREF kDisabledCaptionColor = RGB(128, 128, 128);

void RegisterResources()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    DialogTemplates::Register(kFilterInformationTemplate, [] {
        DialogTemplate t;
        t.size = QSize(kBoxWidth + 5, kBoxHeight);
        t.popup = true;
        return t;
    });
}

} // namespace

CDialogFilterInformation::CDialogFilterInformation(QWidget *parent) : Dialog(kFilterInformationTemplate, parent)
{
    RegisterResources();
}

CDialogFilterInformation::~CDialogFilterInformation() = default;

// An empty version is what marks a filter as not registered; its path is then left out, even if
// one was given. Both forms end with an empty line that separates the block from the next.
QString CDialogFilterInformation::FormatBlock(const QString &name, const QString &version, const QString &path)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString state = GetLocalizedString("spl_state_info", "state:\t");
    if (version.isEmpty())
        return name + crlf + state + GetLocalizedString("spl_not_registered", "not registered") + crlf + crlf;
    return name + crlf + GetLocalizedString("spl_version_info", "version:\t") + version + crlf + state +
           GetLocalizedString("spl_registered", "registered") + crlf + GetLocalizedString("spl_path_info", "path:\t") + path + crlf + crlf;
}

// Slots have to be filled from 0 upwards, one call each, because GetText shows as many leading
// slots as there were calls. After indexes 0, 1 and 2 it joins three blocks. An index outside the
// range is ignored and not counted.
void CDialogFilterInformation::AddFilter(int index, const QString &name, const QString &version, const QString &path)
{
    if (index < 0 || index >= kMaxBlocks)
        return;
    m_blocks[static_cast<std::size_t>(index)] = FormatBlock(name, version, path);
    ++m_calls;
}

QString CDialogFilterInformation::GetText() const
{
    QString text;
    // Repeated calls can raise the counter above the number of slots; the limit keeps the loop
    // inside the array.
    const int shown = std::min(m_calls, kMaxBlocks);
    for (int i = 0; i < shown; ++i)
        text += m_blocks[static_cast<std::size_t>(i)];
    return text;
}

bool CDialogFilterInformation::OnInitDialog()
{
    Dialog::OnInitDialog();
    QWidget *w = GetWidget();
    m_text = new QPlainTextEdit(w);
    SetControlIdOf(m_text, kText);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Black text on white, as the system draws read-only boxes.
    QPalette p = m_text->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    m_text->setPalette(p);

    m_ok = new controls::CSkinButton(w);
    m_ok->Create(GetLocalizedString("spl_ok", "OK"), QRect(0, 0, 120, 34), IDOK);
    // If the bitmap cannot be set, the button falls back to a fixed size that Layout can work
    // with.
    if (!m_ok->SetBitmap(392, false))
        m_ok->resize(120, 34);
    m_ok->SetTextColor(kCaptionColor);
    m_ok->SetHoverTextColor(kCaptionColor);
    m_ok->SetPressedTextColor(kCaptionColor);
    m_ok->SetDisabledTextColor(kDisabledCaptionColor);
    // Needs both the text box and the button, so it comes after they are created.
    Layout();
    return true;
}

void CDialogFilterInformation::Layout()
{
    QWidget *w = GetWidget();
    w->resize(kBoxWidth + 5, kBoxHeight);
    // Centred on the parent's client area, 9 pixels higher.
    if (QWidget *parent = w->parentWidget()) {
        const QRect client(parent->mapToGlobal(QPoint(0, 0)), parent->size());
        // The centring uses kBoxWidth, not the 5 px wider window: over a client area 1000 wide
        // starting at 0, the left edge lands at 500 - 166 = 334.
        w->move(client.left() + client.width() / 2 - kBoxWidth / 2, client.top() + client.height() / 2 - kBoxHeight / 2 - 9);
    }
    m_text->setPlainText(GetText());
    // The frame size counts if the button has one; otherwise its present size is used.
    const int frameWidth = m_ok->FrameWidth() > 0 ? m_ok->FrameWidth() : m_ok->width();
    const int frameHeight = m_ok->FrameHeight() > 0 ? m_ok->FrameHeight() : m_ok->height();
    // With a 120 x 34 button this gives x = 166 - 60 = 106 and y = 394 - 34 - 9 = 351, below the
    // text box, which ends at 15 + 329 = 344.
    m_ok->setGeometry(kBoxWidth / 2 - frameWidth / 2, kBoxHeight - frameHeight - 9, frameWidth, frameHeight);
    m_text->setGeometry(10, 15, kBoxWidth - 15, kBoxHeight - 65);
}

LRESULT CDialogFilterInformation::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A zero low word means deactivation, which needs no layout. The check of m_text covers an
    // activation that comes before OnInitDialog has made the controls.
    if (message == WM_ACTIVATE && LOWORD(wParam) != 0 && m_text)
        Layout();
    return Dialog::WindowProc(message, wParam, lParam);
}

void CDialogFilterInformation::OnPaint(QPainter &painter)
{
    const QRect client = GetClientRect();
    controls::CMemDC mem(painter, &client, false);
    mem.painter().fillRect(client, ColorFromRef(RGB(70, 70, 70)));
}

} // namespace dialogs
