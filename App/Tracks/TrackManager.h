#pragma once
// The track catalogue. Until the catalogue is built it reports itself and its cover cache loaded at once and
// holds no track.
namespace Tracks {

class TrackManager {
public:
    void Load() {}
    bool IsLoaded() const { return true; }
    void Tick(float /*dt*/) {}
    void CacheCovers() { hasCovers_ = true; }
    bool HasCovers() const { return hasCovers_; }
    bool ImageCacheIsLoaded() const { return true; }

private:
    bool hasCovers_ = false;
};

}  // namespace Tracks
