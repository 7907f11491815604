#include <gtest/gtest.h>

#include <string>

#include "Core/CrossPlat/Util/TickableObject.h"

namespace {

class Recorder : public QZCore::Util::TickableObject {
public:
    explicit Recorder(int ticksToComplete) : left_(ticksToComplete) {}
    std::string calls;

protected:
    void Initialise() override { calls += "I"; }
    void Finalise() override { calls += "F"; }
    u32 ObjectTick(float) override {
        calls += "T";
        return --left_ <= 0 ? 1 : 0;
    }

private:
    int left_;
};

}  // namespace

TEST(TickableObject, CompletingOnTheFirstTickRunsAllThreeOnceAndNothingAfter) {
    Recorder r(1);
    EXPECT_TRUE(r.Tick(0.0f));
    EXPECT_TRUE(r.Tick(0.0f));
    EXPECT_EQ("ITF", r.calls);
}

TEST(TickableObject, PausedObjectIsNeitherInitialisedNorTickedAndResumesWhereItStood) {
    Recorder r(2);
    r.SetPaused(true);
    EXPECT_FALSE(r.Tick(0.0f));
    EXPECT_EQ("", r.calls);
    EXPECT_FALSE(r.IsInitialised());
    r.SetPaused(false);
    EXPECT_FALSE(r.Tick(0.0f));
    r.SetPaused(true);
    EXPECT_FALSE(r.Tick(0.0f));
    r.SetPaused(false);
    EXPECT_TRUE(r.Tick(0.0f));
    EXPECT_EQ("ITTF", r.calls);
}
