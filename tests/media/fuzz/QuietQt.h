#pragma once

#include <QtGlobal>

// Qt's warnings (a device refusing a seek, say) would flood the fuzzer's output and slow it down.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}
