#pragma once

#include <QString>

// GPS text side files: an NMEA log beside a video with the video's name and ".txt". Any thread.

// The folder of the media file with its trailing "/", its name without extension and ".txt".
QString GetTextSideFilePath(const QString &mediaPath);
// True when the file's first six bytes, as text up to the first zero byte, are "$GLRMC" or "$GPRMC".
bool IsNmeaGpsTextFile(const QString &path);
