/*
 * Answers the probe's questions about demultiplexers from the codec profile and passes filter
 * creation on to the component loader.
 */
#include "ProbeComponents.h"

#include "core/ComponentLoader.h"
#include "core/ProfileParser.h"

namespace media {

int demuxVendor(const QString &profile, int container)
{
    ProfileParser parser(profile);
    return parser.GetComponentVendor(ProfileParser::Demultiplexer, ProfileParser::Container, container);
}

CLSID demuxClsid(const QString &profile, int container)
{
    ProfileParser parser(profile);
    return parser.GetComponentCLSID(ProfileParser::Demultiplexer, ProfileParser::Container, container);
}

QString componentName(const CLSID &clsid)
{
    // A component's name depends on its class id alone, so an empty profile will do. The braces
    // matter: with parentheses the line would declare a function.
    const ProfileParser parser{QString()};
    return parser.GetComponentName(clsid);
}

HRESULT createFilter(const CLSID &clsid, const QString &componentsLocation, platform::graph::IBaseFilter **filter)
{
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    // Without a components location no key is looked up and the request carries an empty module
    // path.
    const QString modulePath =
        componentsLocation.isEmpty() ? QString() : GetComponentPathFromKey(componentsLocation, clsid);
    ComponentLoadResult result(reinterpret_cast<void **>(filter));
    return CreateComponentInstance(
        ComponentRequest::WithModulePath(modulePath, clsid, platform::graph::IID_IBaseFilter), result);
}

void installModuleLoader()
{
    InstallFilterModuleLoader();
}

} // namespace media
