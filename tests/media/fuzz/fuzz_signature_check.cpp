// All nine signature tests over arbitrary file contents.
#include "media/SignatureCheck.h"

#include <QBuffer>
#include "QuietQt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // QBuffer reads from bytes itself, so bytes must outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const SignatureCheck check(buffer);
    // The chain stops at the first match, so IsMpegTs runs only on input the other tests refuse.
    // The volatile store keeps the result in use.
    volatile bool any = check.IsTimelinesProject() || check.IsMp4() || check.IsFlv() || check.IsId3() ||
                        check.IsSrt() || check.IsAss() || check.IsNmeaGps() || check.IsEbml() || check.IsMpegTs();
    (void)any;
    return 0;
}
