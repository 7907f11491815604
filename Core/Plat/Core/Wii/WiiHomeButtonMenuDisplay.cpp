#include "Core/Plat/Core/Wii/WiiHomeButtonMenuDisplay.h"

#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/MTX.h"
#include "Core/Plat/Display/Wii/WiiDevice.h"

namespace QZCore {
namespace Core {

bool WiiHomeButtonMenuDisplay::IsWidescreen() const { return device_.IsWidescreen(); }

float WiiHomeButtonMenuDisplay::GetRefreshRate() const { return device_.GetRefreshRate(); }

void WiiHomeButtonMenuDisplay::PrepareMenuDraw(float width) {
    const float halfWidth = width * 0.5f;
    const float halfHeight = static_cast<float>(device_.GetReferenceHeight()) * 0.5f;
    Mtx44 projection;
    C_MTXOrtho(projection, halfHeight, -halfHeight, -halfWidth, halfWidth, 0.0f, 500.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetViewport(0.0f, 0.0f, static_cast<float>(device_.GetWidth()), static_cast<float>(device_.GetHeight()), 0.0f,
                  1.0f);
    GXSetScissor(0, 0, device_.GetWidth(), device_.GetHeight());
}

}  // namespace Core
}  // namespace QZCore
