#include "App/Main/DanceParts.h"

#include "App/Game/HudController.h"

namespace App {

namespace {
DanceParts gGameParts;
DanceParts* gParts = &gGameParts;
}  // namespace

DanceParts& DanceParts::Get() { return *gParts; }

void DanceParts::Set(DanceParts* parts) { gParts = parts ? parts : &gGameParts; }

Game::HudController* DanceParts::CreateHud(const Tracks::TrackConfig&, Game::PreRenderLayer*) {
    return new Game::HudController();
}

void DanceParts::DestroyHud(Game::HudController* hud) { delete hud; }

}  // namespace App
