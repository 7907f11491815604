/*
 * Drives ActiveRenderLayers with layers that append their name and a space to a shared log when
 * drawn, so the drawing order can be compared as one string. The tests also cover the link between
 * a layer and its list from both ends, with either of them destroyed first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "App/Render/ActiveRenderLayers.h"

using namespace Render;

namespace {

class NamedLayer : public IRenderLayer {
public:
    NamedLayer(std::string name, std::string& log) : name_(std::move(name)), log_(log) {}
    void Render() override { log_ += name_ + " "; }

private:
    std::string name_;
    std::string& log_;
};

}  // namespace

TEST(ActiveRenderLayers, DrawsInAscendingPriorityWithTheLastAddedFirstAmongEquals) {
    std::string log;
    // Declared before the layers, so it is destroyed after them and each layer can still remove
    // itself from a living list.
    ActiveRenderLayers layers;
    NamedLayer first11("first11", log), second11("second11", log), five("5", log), seventeen("17", log);
    layers.AddLayer(&first11, 11);
    // Goes in before the first entry whose priority is at least 11, which is first11, and is
    // therefore drawn ahead of it.
    layers.AddLayer(&second11, 11);
    layers.AddLayer(&five, 5);
    layers.AddLayer(&seventeen, 17);
    EXPECT_EQ(&layers, first11.owner);
    layers.Tick();
    EXPECT_EQ("5 second11 first11 17 ", log);
}

TEST(ActiveRenderLayers, RemovingIsHarmlessForAbsentOrNullLayers) {
    std::string log;
    ActiveRenderLayers layers, other;
    NamedLayer a("a", log), b("b", log), outsider("x", log);
    layers.AddLayer(&a, 1);
    layers.AddLayer(&b, 2);
    other.AddLayer(&outsider, 0);
    layers.RemoveLayer(&outsider);  // not in this list: unchanged
    // The owner is cleared only when an entry is found, so the failed removal leaves the other
    // list's claim intact.
    EXPECT_EQ(&other, outsider.owner);
    layers.RemoveLayer(nullptr);
    layers.RemoveLayer(&a);
    layers.RemoveLayer(&a);
    EXPECT_EQ(nullptr, a.owner);
    EXPECT_FALSE(layers.LayerExists(&a));
    EXPECT_TRUE(layers.LayerExists(&b));
    EXPECT_FALSE(layers.LayerExists(nullptr));
    layers.Tick();
    EXPECT_EQ("b ", log);
}

TEST(ActiveRenderLayers, ADestroyedLayerIsNoLongerDrawnAndAnEmptyListDrawsNothing) {
    std::string log;
    ActiveRenderLayers layers;
    layers.Tick();
    EXPECT_EQ("", log);
    NamedLayer stays("stays", log);
    layers.AddLayer(&stays, 3);
    {
        NamedLayer gone("gone", log);
        layers.AddLayer(&gone, 1);
    }
    layers.Tick();
    EXPECT_EQ("stays ", log);
}

TEST(ActiveRenderLayers, ALayerThatOutlivesItsListDetachesSafely) {
    std::string log;
    std::unique_ptr<NamedLayer> layer(new NamedLayer("late", log));
    {
        ActiveRenderLayers layers;
        layers.AddLayer(layer.get(), 4);
    }
    EXPECT_EQ(nullptr, layer->owner);
    // With the owner already null, the layer's destructor skips RemoveLayer.
    layer.reset();  // must not touch the destroyed list
}
