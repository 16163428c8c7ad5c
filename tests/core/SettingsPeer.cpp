// settings_peer USER_FILE MACHINE_FILE set PATH VALUE | get PATH
// A second process using the settings store on the same hive: "get" prints the DWORD it reads.
#include "core/CSettingsStore.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    platform::registry::setHiveFiles(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    CSettingsStore store;
    if (!store.Open())
        return 3;
    const QString op = QString::fromLocal8Bit(argv[3]);
    const QString path = QString::fromLocal8Bit(argv[4]);
    if (op == u"set" && argc == 6)
        return store.SetDWORD(path, static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 10))) ? 0 : 1;
    std::uint32_t value = 0;
    if (op == u"get" && store.GetDWORD(path, &value)) {
        std::printf("%u\n", value);
        return 0;
    }
    return 1;
}
