#pragma once
// Common bases of the console renderer's textures and render targets: membership in the renderer's list,
// a user handle and the change handlers the player registers. Only the media layer includes this header.
#include "FlashKit/GRenderer.h"

// The change handlers of one texture or render target: none, one kept directly, or an array on the player's heap.
class GChangeHandlerList {
public:
    GChangeHandlerList() : HandlerArrayFlag(false), pHandler(nullptr) {}
    ~GChangeHandlerList();
    void Add(GTexture::ChangeHandler* handler);
    // Removes every entry equal to the handler.
    void Remove(GTexture::ChangeHandler* handler);
    // Tells a copy of the handlers, so a handler may remove itself while told.
    void Call(GRenderer* renderer, GTexture::ChangeHandler::EventType event) const;
    unsigned Count() const;
    bool IsArray() const { return HandlerArrayFlag; }
    GTexture::ChangeHandler* Single() const { return HandlerArrayFlag ? nullptr : pHandler; }

private:
    struct HandlerArray {
        GTexture::ChangeHandler** data;
        unsigned size, capacity;
    };
    bool HandlerArrayFlag;
    union {
        GTexture::ChangeHandler* pHandler;
        HandlerArray* pHandlerArray;
    };
};

class GTextureImplNode : public GTexture, public GRendererNode {
public:
    explicit GTextureImplNode(GRendererNode* list);
    ~GTextureImplNode() override;
    void* GetUserData() const override { return UserHandle; }
    void SetUserData(void* data) override { UserHandle = data; }
    void AddChangeHandler(ChangeHandler* handler) override { handlers_.Add(handler); }
    void RemoveChangeHandler(ChangeHandler* handler) override { handlers_.Remove(handler); }
    void CallHandlers(ChangeHandler::EventType event) { handlers_.Call(GetRenderer(), event); }
    const GChangeHandlerList& Handlers() const { return handlers_; }

    void* UserHandle;

private:
    GChangeHandlerList handlers_;
};

class GRenderTargetImplNode : public GRenderTarget, public GRendererNode {
public:
    explicit GRenderTargetImplNode(GRendererNode* list);
    ~GRenderTargetImplNode() override;
    void* GetUserData() const override { return UserHandle; }
    void SetUserData(void* data) override { UserHandle = data; }
    void AddChangeHandler(GTexture::ChangeHandler* handler) override { handlers_.Add(handler); }
    void RemoveChangeHandler(GTexture::ChangeHandler* handler) override { handlers_.Remove(handler); }
    const GChangeHandlerList& Handlers() const { return handlers_; }

    void* UserHandle;

private:
    GChangeHandlerList handlers_;
};
