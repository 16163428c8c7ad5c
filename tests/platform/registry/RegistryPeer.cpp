// registry_peer USER_FILE MACHINE_FILE KEY PREFIX COUNT
// Sets COUNT DWORD values PREFIX0.. under HKEY_CURRENT_USER\KEY, each through its own open.
#include "platform/registry/Registry.h"

#include <cstdlib>

using namespace platform::registry;

int main(int argc, char **argv)
{
    if (argc != 6)
        return 2;
    setHiveFiles(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    const QString key = QString::fromLocal8Bit(argv[3]);
    const QString prefix = QString::fromLocal8Bit(argv[4]);
    const int count = std::atoi(argv[5]);
    for (int i = 0; i < count; ++i) {
        HKEY k;
        if (createKey(HKEY_CURRENT_USER, key, &k) != ERROR_SUCCESS)
            return 1;
        const std::uint32_t value = static_cast<std::uint32_t>(i);
        const LSTATUS rc = setValue(k, prefix + QString::number(i), REG_DWORD, &value, sizeof value);
        closeKey(k);
        if (rc != ERROR_SUCCESS)
            return 1;
    }
    return 0;
}
