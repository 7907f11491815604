#pragma once
// The progress counters and the award rules over them. Until they are built the managers report their
// rules loaded at once and track nothing.
namespace DataTracking {

class DanceEffectManager {};

class DanceItemListManager {
public:
    void DataBind() { bound_ = true; }
    bool IsBound() const { return bound_; }

private:
    bool bound_ = false;
};

class DanceWatchListManager {
public:
    DanceWatchListManager(DanceEffectManager& effects, DanceItemListManager& items)
        : effects_(effects), items_(items) {}
    bool IsLoaded() const { return true; }
    void DataBind() {}
    void Update() {}
    DanceEffectManager& GetEffectManager() const { return effects_; }
    DanceItemListManager& GetItemListManager() const { return items_; }

private:
    DanceEffectManager& effects_;
    DanceItemListManager& items_;
};

}  // namespace DataTracking
