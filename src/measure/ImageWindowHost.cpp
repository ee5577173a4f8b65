/*
 * Keeps one installed host pointer and returns it, or a static do-nothing host while none is
 * installed.
 */
#include "ImageWindowHost.h"

TImageWindowHost::~TImageWindowHost() = default;

namespace {
TImageWindowHost* installed = nullptr;
}

TImageWindowHost& ImageWindowHost()
{
    static TImageWindowHost none;
    return installed ? *installed : none;
}

void InstallImageWindowHost(TImageWindowHost* host)
{
    // The pointer is only stored, so a destroyed host must be uninstalled first.
    installed = host;
}
