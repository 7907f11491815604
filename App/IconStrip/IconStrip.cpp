/*
 * Carries a dance's pose icons from the choreography project to the strip's Flash movie. The
 * constructor turns the tags into a list of icons it owns and asks the flash manager for the
 * movie. Once IsLoaded is true, Begin hands over the whole list, and Update then follows the video
 * frame by frame. With no movie, Begin and Update do nothing, while the first icon's frame can
 * still be asked for.
 */
#include "App/IconStrip/IconStrip.h"

#include <cstdio>
#include <limits>

#include "App/Flash/FlashManager.h"
#include "App/Flash/IconListFlash.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"
#include "App/Render/ActiveRenderLayers.h"
#include "App/VornProjects/Project.h"
#include "App/VornProjects/TagCustomData.h"
#include "App/VornProjects/VornProjectData.h"

namespace App {

namespace {

const Render::RenderLayerPriority kIconStripLayerPriority = 3;
const float kStageWidth = 1280.0f;
const float kStageHeight = 720.0f;

}  // namespace

// The largest long: a lead such as 75 frames can be taken off it without overflow, but nothing may
// be added.
const long IconStrip::kNoIconFrame = std::numeric_limits<long>::max();

// Starting m_MovieFrame at -1 makes frame 0 count as a change, so the first Update sends it. A
// null project, or one without an "Icon" line, just leaves the list empty.
IconStrip::IconStrip(const VornProjects::Project* project, const std::string& path)
    : m_VornProject(project), m_Path(path), m_MovieFrame(-1), m_IconListMovie(nullptr), m_Begun(false) {
    const VornProjects::VornProjectData* data = project != nullptr ? project->GetData() : nullptr;
    const VornProjects::TagStoreEntry* entry = data != nullptr ? data->FindTagStoreEntry("Icon") : nullptr;
    if (entry != nullptr) {
        for (const VornProjects::Tag& tag : entry->tags) {
            if (tag.name != "PoseIcon") continue;
            // A pose icon tag that carries no pose icon data has nothing to show.
            const VornProjects::PoseIconCustomData* icon =
                dynamic_cast<const VornProjects::PoseIconCustomData*>(tag.customData);
            if (icon == nullptr) continue;
            m_IconList.push_back(new Icon(tag.frame, icon->icon));
        }
    }
    if (FlashMovies::FlashManager* manager = Globals::FlashManager()) {
        FlashMovies::AppFlashMovie* movie = manager->CreateFlashMovie(path, "iconstrip.swf");
        m_IconListMovie = dynamic_cast<FlashMovies::IconListFlash*>(movie);
        // The builder makes the strip's own class for this name; anything else cannot take the icons.
        if (m_IconListMovie == nullptr) delete movie;
    }
}

IconStrip::~IconStrip() {
    // The render layers were given a plain pointer to the movie, so it leaves them before it is
    // deleted.
    if (m_Begun && m_IconListMovie != nullptr && Globals::ActiveRenderLayers() != nullptr)
        Globals::ActiveRenderLayers()->RemoveLayer(m_IconListMovie);
    delete m_IconListMovie;
    m_IconListMovie = nullptr;
    for (Icon* icon : m_IconList) delete icon;
    m_IconList.clear();
}

// Nothing is sorted here: the front icon is the earliest only as long as the tag line comes in
// frame order.
long IconStrip::GetFirstIconFrame() const { return m_IconList.empty() ? kNoIconFrame : m_IconList.front()->GetFrame(); }

bool IconStrip::IsLoaded() { return m_IconListMovie != nullptr && m_IconListMovie->IsLoaded(); }

void IconStrip::Begin() {
    if (m_IconListMovie == nullptr) return;
    m_IconListMovie->Advance(0.0f);
    if (Globals::ActiveRenderLayers() != nullptr && !m_Begun)
        Globals::ActiveRenderLayers()->AddLayer(m_IconListMovie, kIconStripLayerPriority);
    m_IconListMovie->renderThisFrame = true;
    m_IconListMovie->SetBackgroundAlpha(0.0f);
    m_IconListMovie->ScaleToDevice(kStageWidth, kStageHeight);
    // Names and frames are paired by index: wave at 120 and clap at 300 go over as [wave, clap]
    // and [120, 300].
    std::vector<std::string> names;
    std::vector<long> frames;
    names.reserve(m_IconList.size());
    frames.reserve(m_IconList.size());
    for (const Icon* icon : m_IconList) {
        names.push_back(icon->GetIdentifier());
        frames.push_back(icon->GetFrame());
    }
    m_IconListMovie->SetupIcons(names, frames);
    m_Begun = true;
    std::printf("icon strip: %zu pose icons from \"%siconstrip.swf\"\n", m_IconList.size(), m_Path.c_str());
    std::fflush(stdout);
}

void IconStrip::Update(float delta, long movieFrame) {
    if (m_IconListMovie == nullptr) return;
    // Looks for any difference, so a step back from 40 to 39 is sent too.
    if (movieFrame != m_MovieFrame) {
        m_MovieFrame = movieFrame;
        m_IconListMovie->UpdateFrames(movieFrame);
    }
    // Player 0, the saved player, holds the preferences.
    if (PlayerData::gPlayerData != nullptr)
        m_IconListMovie->renderThisFrame = PlayerData::gPlayerData->GetSavedPlayer()->GetPrefs().danceBar;
    // Runs for a hidden strip as well, so the movie keeps moving on and is up to date when the
    // preference is switched back on.
    m_IconListMovie->Advance(delta);
}

}  // namespace App
