#pragma once
// What the player is doing, for consoles that show a player's status to friends: the screens and the dance
// track report the moments below. This console shows no such status, so every report does nothing; the
// object holds no data and is embedded by value.

namespace RichPresence {

class RichPresenceSettings {
public:
    RichPresenceSettings() {}
    ~RichPresenceSettings() {}

    // The dance track, once the dance is ready.
    void StartDance(bool) {}
    void StartTwoPlayerDance(bool) {}
    void StartSurvival() {}
    void StartParty() {}
    void StartBattle() {}
    void SetTrack(int) {}
    void SetArtist(int) {}
    void SetPlayerCount(int) {}

    // The screens, on construction.
    void Results() const {}
    void TrackSelect() const {}
    void Leaderboards() const {}
};

}  // namespace RichPresence
