// The program's entry: the start-up settings, the platform application, the game's global services, then
// the application state machine handed to the frame loop. The program normally ends through the console's
// reset and power handling, never by returning here.
#include <cstdio>
#include <vector>

#include "App/Main/AppStateMachine.h"
#include "App/Main/Globals.h"
#include "App/Main/StartupConfig.h"
#include "App/Main/Wii/WiiAppStateMachine.h"
#include "App/PlayerData/SaveData.h"
#include "Core/CrossPlat/Config/BuildFlavour.h"
#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Timer/ITimer.h"
#include "Core/CrossPlat/Util/Random.h"
#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"
#include "Core/Plat/SaveGame/Wii/WiiSaveGame.h"

int main(int argc, char** argv) {
    // Progress lines show as they are written, also when the output goes to a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QZCore::Config::PlatConfig config;

    QZ_ASSERT_MSG(!QZCore::Config::Check_Preprocessor_Definitions_App_is_COMMERCIAL_CoreLib_is_not,
                  "The game is commercial but the engine is not");
    QZ_ASSERT_MSG(QZCore::Config::gCommercialFlag, "The engine is not a commercial build");
    QZ_ASSERT_MSG(!QZCore::Config::Check_Preprocessor_Definitions_CoreLib_is_DEBUG_App_is_not,
                  "The engine is a debug build but the game is not");
    QZ_ASSERT_MSG(!QZCore::Config::gDebugFlag, "The engine is a debug build");

    StartupConfig::FillPlatConfig(argc, argv, config);

    QZCore::Core::IPlatApp* app = QZCore::Core::IPlatApp::Create(argc, argv, config);
    Globals::InitiliseGlobals(app, config);

    QZCore::Util::SRand(static_cast<unsigned>(app->GetTimer()->GetLocalTime() & 0xFFFF));

    std::vector<QZCore::File::WiiWriteableFileSystem*> containers;
    StartupConfig::SpecifyScoreboards(containers);
    QZCore::SaveGame::WiiSaveGame* saveGame = static_cast<QZCore::SaveGame::WiiSaveGame*>(app->GetSaveGame());
    saveGame->SpecifyExtraFiles(containers);
    // The profile's record of the form of the score tables' stored copies.
    saveGame->SetContainerFormOffset(PlayerData::SaveLayout::kContainerForm);

    App::WiiAppStateMachine* stateMachine = new App::WiiAppStateMachine();
    Globals::SetStateMachine(stateMachine);
    app->RunMainLoop(*stateMachine);

    for (QZCore::File::WiiWriteableFileSystem* container : containers) delete container;
    containers.clear();
    Globals::DestroyGlobals();
    return 0;
}
