/*
 * Extends the message box with two radio buttons and its own OK and Cancel, and keeps the outcome
 * in m_nResult. OK reads the radio buttons: the first choice ends the dialog at once, the second
 * goes through a folder chooser first. Texts and the starting folder can be set before the dialog
 * runs, and GetRemuxFolder is meant to be read once it has ended.
 */
#include "dialogs/CIndexerWindow.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinStatic.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/ConfirmationLook.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/IMainView.h"

#include <QWidget>

using namespace platform::ui;
using namespace dialogs;

namespace {

// The folder chooser's starting folder, shared by every question window. GUI thread.
QString &initialFolder()
{
    static QString folder;
    return folder;
}

} // namespace

CIndexerWindow::CIndexerWindow(QWidget *parent) : CDlgSmallWnd(kIndexerTemplate, parent)
{
    m_strMessage = GetLocalizedString("spl_question_indexer", "File is not indexed. Do you want to index it?");
    m_strOK = GetLocalizedString("spl_ok", "OK");
    m_strCancel = GetLocalizedString("spl_cancel", "Cancel");
    m_buttonFont = MakeLogFont(QStringLiteral("Arial"), -12, FW_NORMAL);
}

// Works at any time: before OnInitDialog there is no label yet, so the text is kept and used when
// the label is made.
void CIndexerWindow::SetInfoText(const QString &text)
{
    m_strInfoText = text;
    if (m_info)
        m_info->SetText(text);
}

// The value stays for later windows until the next call. OnOK only reads it, so a folder the user
// picks does not become the next starting folder.
void CIndexerWindow::SetInitialFolder(const QString &folder)
{
    initialFolder() = folder;
}

QString CIndexerWindow::GetRemuxFolder() const
{
    return m_nResult == kResultRemux ? m_strRemuxFolder : QString();
}

bool CIndexerWindow::OnInitDialog()
{
    CDlgSmallWnd::OnInitDialog();
    QWidget *w = GetWidget();
    CenterWindow();
    const QRect client = GetClientRect();
    const COLORREF textColor = ViewTextColor(0);
    const LOGFONTW font = MakeLogFont(QStringLiteral("Arial"), -15, FW_BOLD);

    // Rows are 17 high, so the second at y = 77 follows directly on the first at 60.
    const auto makeRadio = [&](int id, int y, const char *key, const char *text) {
        controls::CSkinRadioButton *radio =
            look::MakeRadio(w, id, font, QRect(140, y, client.width() - 160, 17), GetLocalizedString(key, text));
        radio->SetTextColor(textColor);
        radio->SetHoverTextColor(textColor);
        radio->SetPressedTextColor(textColor);
        return radio;
    };
    m_radioIndex = makeRadio(kIndexInitialFileId, 60, "spl_index_initial_file", "Index initial file");
    m_radioRemux = makeRadio(kIndexByRemuxingId, 77, "spl_index_by_remuxing", "Index by remuxing");

    // The label made by the base class is cut to a strip from y = 30 to 50, which frees the space
    // below for the radio buttons.
    GetMessageLabel()->setGeometry(10, 30, client.width() - 20, 20);
    m_info = look::MakeLabel(w, kIndexerInfoId, font, textColor, QRect(30, 20, 320, 10), m_strInfoText, false);

    controls::CSkinButton *ok = AddButton(kIndexerOkId, 580, m_strOK);
    controls::CSkinButton *cancel = AddButton(kIndexerCancelId, 579, m_strCancel);
    // Placed from the right edge: in a client area 463 wide with buttons of 120, Cancel is at 338
    // and OK at 213.
    cancel->move(client.width() - 5 - cancel->width(), client.height() - 10 - cancel->height());
    ok->move(cancel->x() - 5 - ok->width(), cancel->y());

    checkRadio(kIndexInitialFileId);
    return true;
}

// Both buttons are set on each call, so checking one clears the other. Both must exist already.
void CIndexerWindow::checkRadio(int id)
{
    m_radioIndex->SendMessage(BM_SETCHECK, id == kIndexInitialFileId ? BST_CHECKED : BST_UNCHECKED);
    m_radioRemux->SendMessage(BM_SETCHECK, id == kIndexByRemuxingId ? BST_CHECKED : BST_UNCHECKED);
}

int CIndexerWindow::DefaultButtonId() const
{
    return kIndexerOkId;
}

void CIndexerWindow::OnOK()
{
    if (m_radioIndex->GetCheck() == BST_CHECKED) {
        // Result 0 is a real answer here, so a caller must not take zero for a cancelled box.
        m_nResult = kResultIndex;
        EndDialog(kResultIndex);
        return;
    }
    BrowseFolderParams params;
    params.initialFolder = initialFolder();
    params.title = GetLocalizedString("spl_wr_indexer_output_file", "Please, select folder for save re-muxed file.");
    params.owner = GetWidget();
    QString folder;
    // A cancelled chooser leaves the question open as it was.
    if (BrowseForFolder(params, folder, false) != 1)
        return;
    // Stored only once a folder has been chosen, and before EndDialog, so the folder and the
    // result are ready when the caller gets control back.
    m_strRemuxFolder = folder;
    m_nResult = kResultRemux;
    EndDialog(kResultRemux);
}

void CIndexerWindow::OnCancel()
{
    m_nResult = kResultCancel;
    EndDialog(kResultCancel);
}

// The base class sends Enter as a click on kIndexerOkId, so with the remuxing choice Enter opens
// the folder chooser too.
bool CIndexerWindow::RouteCommand(UINT id, std::uint16_t code)
{
    if (code != BN_CLICKED)
        return CDlgSmallWnd::RouteCommand(id, code);
    switch (id) {
    case kIndexerOkId:
        OnOK();
        return true;
    case kIndexerCancelId:
        OnCancel();
        return true;
    case kIndexInitialFileId:
    case kIndexByRemuxingId:
        checkRadio(static_cast<int>(id));
        return true;
    default:
        return CDlgSmallWnd::RouteCommand(id, code);
    }
}
