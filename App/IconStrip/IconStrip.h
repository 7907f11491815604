#pragma once
// The strip of coming pose icons during a dance: collects the "PoseIcon" tags of the choreography's "Icon"
// tag line, hands their identifiers and frames to the track folder's "iconstrip.swf" once the dance begins,
// then tells the movie the dance video's frame whenever it changes. The movie animates the icons itself.
// The strip is drawn (render layer 3) only while the saved player's dance-bar preference is on.
// Main thread only; the movie loads in the background.
#include <string>
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace FlashMovies {
class IconListFlash;
}
namespace VornProjects {
class Project;
}

namespace App {

class IconStrip {
public:
    // What GetFirstIconFrame answers for a strip without icons: a frame no dance reaches, so the head-up
    // display's count-down, which starts 75 frames before the first icon, never starts.
    static const long kNoIconFrame;

    class Icon {
    public:
        Icon(long frame, const std::string& identifier) : m_Frame(frame), m_Identifier(identifier) {}
        long GetFrame() const { return m_Frame; }
        const std::string& GetIdentifier() const { return m_Identifier; }

    private:
        long m_Frame;
        std::string m_Identifier;
    };

    // `project` must be loaded and outlive the strip; `path` is the track folder ("TRACK:/<folder>/"), in
    // which the movie is looked up.
    IconStrip(const VornProjects::Project* project, const std::string& path);
    ~IconStrip();
    IconStrip(const IconStrip&) = delete;
    IconStrip& operator=(const IconStrip&) = delete;

    // The frame of the first icon; kNoIconFrame when there is none.
    long GetFirstIconFrame() const;
    // Sends a frame that differs from the last one sent, shows or hides the strip with the dance-bar
    // preference, and advances the movie.
    void Update(float delta, long movieFrame);
    // The movie has loaded (false when no movie could be made).
    bool IsLoaded();
    // Puts the strip on screen and hands the icons to the movie.
    void Begin();

    const std::vector<Icon*>& GetIcons() const { return m_IconList; }
    FlashMovies::IconListFlash* GetMovie() const { return m_IconListMovie; }

private:
    [[maybe_unused]] const VornProjects::Project* m_VornProject;
    std::vector<Icon*> m_IconList;
    std::string m_Path;
    long m_MovieFrame;
    FlashMovies::IconListFlash* m_IconListMovie;
    bool m_Begun;
};

}  // namespace App
