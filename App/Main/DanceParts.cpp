#include "App/Main/DanceParts.h"

namespace App {

namespace {
DanceParts gGameParts;
DanceParts* gParts = &gGameParts;
}  // namespace

DanceParts& DanceParts::Get() { return *gParts; }

void DanceParts::Set(DanceParts* parts) { gParts = parts ? parts : &gGameParts; }

}  // namespace App
