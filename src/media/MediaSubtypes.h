#pragma once

#include "platform/graph/MediaType.h"

#include <QString>

// Classification of media subtypes and the names under which a stream's format is shown to the
// user, plus the extension and output type of an extracted stream. Pure functions; any thread.

bool IsH264Subtype(const GUID &subtype);
bool IsMpeg1Subtype(const GUID &subtype);
bool IsMpeg2Subtype(const GUID &subtype);
bool IsMpegSubtype(const GUID &subtype);
bool IsGpsDataSubtype(const GUID &subtype);
// The BITMAPINFOHEADER width (signed) is above 1920; false for formats without one or a short block.
bool IsVideoWiderThan1920(const AM_MEDIA_TYPE &mt);

// Short and long names of a stream's format ("Unknown" / "None" when nothing matches).
void DescribeVideoFormat(const AM_MEDIA_TYPE &mt, QString &shortName, QString &longName);
void DescribeAudioFormat(const AM_MEDIA_TYPE &mt, QString &shortName, QString &longName);
void DescribeDataFormat(const AM_MEDIA_TYPE &mt, QString &shortName, QString &longName);
// The names of a known video FourCC (upper case): the long name always, the short name only where
// it differs from the FourCC text. False, names untouched, for an unknown FourCC.
bool LookUpVideoFourCC(const QString &upperFourCC, QString &shortName, QString &longName);

// The extension, with its dot, that extracting a stream of the subtype produces.
QString AudioExtensionForSubtype(const GUID &subtype);
QString DataExtensionForSubtype(const GUID &subtype);
// The output type code of an extension (exact, case-sensitive match on the text with its dot).
int OutputTypeFromAudioExtension(const QString &extension);
int OutputTypeFromDataExtension(const QString &extension);
