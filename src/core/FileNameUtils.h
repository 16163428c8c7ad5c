#pragma once

#include "platform/base/Guid.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>


// Building and taking apart file names, output-name templates and display texts. Paths are POSIX:
// "/" separates, the folder part keeps its trailing "/", the extension runs from the last dot of
// the file name. Free functions without state or messages; failure is an empty text, false or 0.
// Any thread.

// Values that fill an output-name template: the text of the token "source" and the running number.
struct OutputNameInput
{
    QString source;
    std::int32_t number = 0;
};

// Path parts.
QString GetFileExtension(const QString &path);
QString GetFileNamePart(const QString &path, bool titleOnly);
QString GetFolderPart(const QString &path);
// folder + title + "_" + process id + "." + extension: one backup name per running instance.
QString AppendProcessIdToFileName(const QString &path);
// folder + title cut before its last "_" + "." + extension (undoes AppendProcessIdToFileName).
QString RemoveLastUnderscoreSuffix(const QString &path);
// The number after the last "_" of the title; 0 without "_" or digits.
int GetTitleNumberSuffix(const QString &path);
// The name a companion of the source (subtitle, stream file) takes beside the output: the output's
// folder + the companion's title with the source's title replaced by the output's + its extension.
// Empty when the output path is empty.
QString DeriveCompanionFileName(const QString &sourcePath, const QString &companionPath, const QString &outputPath);
// The usual extension of a media file type code, without dot; empty for 13 and unknown codes.
QString GetDefaultExtensionForType(int mediaType);
// The width of a text as drawn in some font (QFontMetrics::horizontalAdvance, say).
using TextWidth = std::function<int(const QString &)>;
// The name shortened to title-start + "..." + extension so that it fits the width in the font
// `advance` measures; unchanged when it fits already or when even "a...mp4" does not.
QString FitFileNameToWidth(const TextWidth &advance, int width, const QString &fileName);

// Output-name templates: "[source]", "[time]" and number tokens "[n]", "[n:width]",
// "[n:width,n_start=start]" in otherwise literal text.
// The file name the template gives; empty when a bracket is malformed or the name would hold one
// of / \ : * ? " < > |.
QString FormatOutputFileName(const QString &mask, const OutputNameInput &input);
bool MaskHasNumberToken(const QString &mask);
// Adds ",n_start=" + start to every number token without a start; the template unchanged when a
// bracket is malformed.
QString AddStartNumberToMask(const QString &mask, const QString &start);

// Size texts. Unit codes 0..3 are B, KB, MB, GB with two decimals (empty below 0.96 of the unit,
// except bytes, and for negative values); 4 is the full form "1 234 567 B / 1 205 KB / 1 MB".
QString FormatSizeInUnit(std::int64_t bytes, int unit);
// The largest unit the value reaches.
QString FormatSize(std::int64_t bytes);
// "%.2f" and GB, MB, KB above 2^30, 2^20, 2^10 bytes (exclusive), else "Bytes".
QString FormatByteSize(std::int64_t bytes);

// Identifiers and other texts.
QString FormatHexBytes(QByteArrayView bytes);
QString GuidToString(const platform::Guid &guid);
// The null identifier when the text is not a braced registry-form GUID.
platform::Guid StringToGuid(const QString &text);
QString ToUpperCase(const QString &text);
// "desc (*.ext)|*.ext|", "*" standing for an empty extension.
QString BuildFileFilter(const QString &description, const QString &extension);
// The longest common beginning cut back to its last "/" (excluded); the whole common beginning when
// it holds no "/" after its first character. Empty for an empty list.
QString CommonFolderOfPaths(const QStringList &paths);
// The link with "utm_source=Program&utm_medium=<medium>&utm_campaign=<campaign>" added to its query
// ("?" or "&") before its fragment.
QString AddCampaignParametersToUrl(const QString &link, const QString &medium, const QString &campaign);

// The language name of a stream code is LanguageNameFromCode (core/Iso639Languages.h); the module
// path and graph description of a filter are in core/FilterModuleInfo.h, a module's version in
// core/ModuleFileVersion.h.
