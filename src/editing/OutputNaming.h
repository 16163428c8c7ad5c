#pragma once

#include "editing/OutputFormats.h"

#include <QString>

#include <cstdint>
#include <optional>

class CMediaTypeChecker;
class QWidget;

namespace editing {

// The Output Files preferences the naming reads; absent while the page does not exist.
struct OutputFilesPage
{
    bool maskEnabled = false;
    QString mask;
    bool browseOutput = false;
};

// The view's naming state: the output counter numbers proposals "_%04d" and starts at 1.
struct OutputNamingState
{
    std::int32_t outputCounter = 1;
    QString lastOutputFileName;
    std::int32_t outputFormat = 0;
    std::int32_t outputStreamMode = 0;
    bool saveAllKeep = false;
    bool saveAllCut = false;
};

// A numbered proposal from the source and the previous name; steps `counter` over names whose file
// exists. Only a trailing "_" + four digits of the previous title is taken for an earlier number.
QString MakeDefaultOutputName(const QString &sourcePath, const QString &previousName, std::int32_t &counter);
// A proposal from the page's mask (or title + "_0001" without one); steps `counter` over existing
// names while the mask numbers them.
QString MakeMaskedOutputName(const QString &sourcePath, const QString &previousName, std::int32_t &counter,
                             const OutputFilesPage *page);
// The output name of one fragment of a several-fragment save: the masked name, or the chosen name's
// folder + title + the counter as "%04d" + its extension; numbers whose file exists are stepped over.
QString MakeFragmentOutputName(const QString &sourcePath, const QString &chosenName, std::int32_t &counter,
                               const OutputFilesPage *page);
// Every "CAM1" becomes "CAM2", or else every "CAM2" "CAM1"; other names unchanged.
QString SwapCameraTag(const QString &name);

// What the output-name step needs of the current source.
struct OutputNameSource
{
    QString sourcePath; // empty: nothing loaded
    const CMediaTypeChecker *probe = nullptr;
    QString outputFolder; // the folder the preferences choose, with its trailing "/"; may be empty
    QString sourceFolder; // where the dialog opens without either of them; may be empty
    const OutputFilesPage *page = nullptr;
    SideFileTypeProbe sideFileType;
    QWidget *parent = nullptr;
};

// The output-name step of every save: proposes a name, shows the save dialog with the output formats
// and stores the choice in `state`. `name` is the caller's proposal in and the chosen path out;
// `dontStartNow` (optional) the check box's state in and out. False on Cancel, which changes nothing.
bool RunOutputNameStep(const OutputNameSource &source, OutputNamingState &state, OutputFilterTable &table,
                       QString &name, bool offerKeptCutChoice, int *dontStartNow, const QString &caption);

} // namespace editing
