#pragma once
// The per-source rings behind a player's motion history: the remote's readings with their short averages,
// tilt angles and integrated orientation, the Balance Board's averaged weight and centre of balance, and the
// camera's record types (no camera on this console: only the types exist).
//
// Each ring holds length x rate entries; AddInputs writes the entry at the write position and moves it on,
// GetPastEntry(n) is the entry written n + 1 additions ago (0 the newest). Every entry starts zeroed, so a
// read that reaches before the first sample of a dance sees zeros. A read further back than the ring holds
// is answered with the oldest entry.
#include "Core/CrossPlat/Math/Quaternion.h"
#include "Core/CrossPlat/Math/RunningAverage.h"
#include "Core/CrossPlat/Math/Vector.h"
#include "Core/CrossPlat/Util/Types.h"

namespace InputTracker {

// The ring index of the entry written n + 1 additions before the write position `pos` of a ring of `size`;
// an n at or past the size gives the oldest entry.
inline u32 PastIndex(u32 pos, u32 size, u32 n) {
    if (n >= size) n = size - 1;
    const u32 index = pos + size - n - 1;
    return index >= size ? index - size : index;
}

class WiiRemoteHistory {
public:
    // One set of derived values of a reading.
    struct Measures {
        QZCore::Math::Vector3<float> accel;   // g
        QZCore::Math::Vector3<float> angle;   // tilt angles in radians, each in (-pi, pi]
        float norm;                           // length of accel
        QZCore::Math::Vector3<float> normp;   // x: |(y, z)|, y: |(x, z)|, z: |(x, y)|
        QZCore::Math::Vector3<float> angvel;  // as the remote delivers it
    };
    // One sample: its own measures, the 0.1 s and 0.2 s averages, and the orientation after it.
    struct Entry {
        Measures curr;
        Measures ave01;
        Measures ave02;
        QZCore::Math::Quaternion<double> orientation;
    };

    // `refreshRate` samples a second (at least 10, so every average spans a sample), `length` seconds kept.
    WiiRemoteHistory(float length, float refreshRate);
    ~WiiRemoteHistory();
    WiiRemoteHistory(const WiiRemoteHistory&) = delete;
    WiiRemoteHistory& operator=(const WiiRemoteHistory&) = delete;

    void AddInputs(const QZCore::Math::Vector3<float>& accel, const QZCore::Math::Vector3<float>& angvel);
    const Entry* GetPastEntry(u32 n) const { return &history_[PastIndex(historyPos_, historySize_, n)]; }
    u32 GetHistorySize() const { return historySize_; }

    // Every measure 0, the identity orientation.
    static void ZeroEntry(Entry* entry);
    // The tilt angles of `measures` from its accel.
    static void ComputeAngles(Measures* measures);

private:
    typedef QZCore::Math::RunningAverage<QZCore::Math::Vector3<double>, QZCore::Math::Vector3<double>, double>
        VectorAverage;
    typedef QZCore::Math::RunningAverage<double, double, double> ScalarAverage;

    float refreshRate_;
    u32 historySize_;
    Entry* history_;
    u32 historyPos_;
    VectorAverage accAverage01_;
    VectorAverage accAverage02_;
    ScalarAverage normAverage01_;
    ScalarAverage normAverage02_;
    ScalarAverage normXYAverage01_;
    ScalarAverage normXYAverage02_;
    ScalarAverage normXZAverage01_;
    ScalarAverage normXZAverage02_;
    ScalarAverage normYZAverage01_;
    ScalarAverage normYZAverage02_;
    VectorAverage angvelAverage01_;
    VectorAverage angvelAverage02_;
    QZCore::Math::Quaternion<double> orientation_;
};

class BalanceBoardHistory {
public:
    struct Measures {
        float weight;
        QZCore::Math::Vector2<float> cob;  // x left-right, y front-back
    };
    // The 0.1 s and one-second averages; the board keeps no unaveraged value.
    struct Entry {
        Measures ave01;
        Measures ave1;
    };

    BalanceBoardHistory(float length, float refreshRate);
    ~BalanceBoardHistory();
    BalanceBoardHistory(const BalanceBoardHistory&) = delete;
    BalanceBoardHistory& operator=(const BalanceBoardHistory&) = delete;

    void AddInputs(float weight, const QZCore::Math::Vector2<float>& cob);
    const Entry* GetPastEntry(u32 n) const { return &history_[PastIndex(historyPos_, historySize_, n)]; }
    u32 GetHistorySize() const { return historySize_; }

private:
    typedef QZCore::Math::RunningAverage<double, double, double> ScalarAverage;

    u32 historySize_;
    Entry* history_;
    u32 historyPos_;
    ScalarAverage weightAverage01_;
    ScalarAverage weightAverage1_;
    ScalarAverage lrAverage01_;
    ScalarAverage lrAverage1_;
    ScalarAverage fbAverage01_;
    ScalarAverage fbAverage1_;
};

// The camera's records. This console has no camera: no camera history is ever made, and the tracker's
// camera variables read 0.
class CameraHistory {
public:
    struct Metrics {
        float vel[3];
        float velNorm;
    };
    struct SkeletalMetrics {
        struct Joint {
            float angle;
            float angularVelocity;
        };
        // Left elbow, right elbow, left arm, right arm, arms, left knee, right knee, left leg, right leg,
        // legs, spine.
        Joint joints[11];
    };
    static constexpr u32 kNumTiles = 20;  // 5 columns by 4 rows, row by row
    struct Entry {
        Metrics full;
        Metrics tile[kNumTiles];
        SkeletalMetrics skel;
    };
};

}  // namespace InputTracker
