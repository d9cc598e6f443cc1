#include "session/FrameServices.h"

namespace {
FrameServices *gFrameServices = nullptr;
}

FrameServices::~FrameServices()
{
    if (gFrameServices == this)
        gFrameServices = nullptr;
}

FrameServices *FrameServices::instance()
{
    return gFrameServices;
}

void FrameServices::setInstance(FrameServices *frame)
{
    gFrameServices = frame;
}
