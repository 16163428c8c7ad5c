// The settings XML reader over arbitrary file contents, walked as the settings import walks it:
// every value below the registry settings, read by its type.
#include "core/XmlSettings.h"

#include "common/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = clipwright::fuzz::inputFile(data, size, QStringLiteral("config.xml"));
    int ok = 0;
    xml_load_t reader(path, QString(), &ok, QStringLiteral("/preferences/RegistrySettings"));
    if (!ok)
        return 0;
    const QString current = reader.currentPath();
    QStringList paths;
    reader.collect_value_paths(paths, current);
    for (const QString &valuePath : paths) {
        const QString relative = valuePath.mid(current.size());
        (void)reader.get_value_type(relative);
        (void)reader.read_dword(relative, 0);
        (void)reader.read_int(relative, std::int32_t(0));
        (void)reader.read_double(relative, 0.0);
        (void)reader.read_int64(relative, 0);
        (void)reader.read_string(relative, QString());
        const std::int32_t valueSize = reader.get_value_size(relative);
        if (valueSize > 0 && valueSize < (1 << 20)) {
            QByteArray bytes(valueSize, '\0');
            std::uint32_t count = static_cast<std::uint32_t>(valueSize);
            (void)reader.read_binary(relative, bytes.data(), &count);
        }
        // A buffer smaller than the value takes what fits.
        char small[3];
        std::uint32_t count = sizeof small;
        (void)reader.read_binary(relative, small, &count);
    }
    (void)reader.get_subkey_count();
    (void)reader.get_subkey_name(0);
    return 0;
}
