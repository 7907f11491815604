/*
 * Keeps the change handlers of textures and render targets, and links those objects into their
 * renderer's list. HandlerArrayFlag says which member of the union is valid, so every access tests
 * it first: a single handler is stored directly, two or more in an array. Handlers are borrowed
 * and never deleted here. Nodes join the list in their constructors and leave it in their
 * destructors, so the list head has to outlive them.
 */
#include "Core/CrossPlat/Scaleform/TextureNodes.h"

#include <cstring>

GChangeHandlerList::~GChangeHandlerList() {
    if (HandlerArrayFlag) {
        GMemory::Free(pHandlerArray->data);
        GMemory::Free(pHandlerArray);
    }
}

// The first handler is kept directly, the second moves both into an array of four, and the fifth
// doubles that to eight. Duplicates are kept as separate entries.
void GChangeHandlerList::Add(GTexture::ChangeHandler* handler) {
    if (!HandlerArrayFlag) {
        if (!pHandler) {
            pHandler = handler;
            return;
        }
        HandlerArray* a = static_cast<HandlerArray*>(GMemory::Alloc(sizeof(HandlerArray)));
        a->capacity = 4;
        a->data = static_cast<GTexture::ChangeHandler**>(GMemory::Alloc(sizeof(GTexture::ChangeHandler*) * a->capacity));
        // Must be read before pHandlerArray is set below, since the two share the same storage.
        a->data[0] = pHandler;
        a->data[1] = handler;
        a->size = 2;
        pHandlerArray = a;
        HandlerArrayFlag = true;
        return;
    }
    HandlerArray* a = pHandlerArray;
    if (a->size == a->capacity) {
        GTexture::ChangeHandler** grown =
            static_cast<GTexture::ChangeHandler**>(GMemory::Alloc(sizeof(GTexture::ChangeHandler*) * a->capacity * 2));
        std::memcpy(grown, a->data, sizeof(GTexture::ChangeHandler*) * a->size);
        GMemory::Free(a->data);
        a->data = grown;
        a->capacity *= 2;
    }
    a->data[a->size++] = handler;
}

void GChangeHandlerList::Remove(GTexture::ChangeHandler* handler) {
    if (!HandlerArrayFlag) {
        if (pHandler == handler) pHandler = nullptr;
        return;
    }
    HandlerArray* a = pHandlerArray;
    // An entry that moves down into a removed entry's place is looked at too.
    unsigned i = 0;
    while (i < a->size) {
        if (a->data[i] == handler) {
            std::memmove(a->data + i, a->data + i + 1, sizeof(GTexture::ChangeHandler*) * (a->size - i - 1));
            --a->size;
        } else {
            ++i;
        }
    }
    // An array never stays with fewer than two entries. The survivor is read before the array is
    // freed and stored only afterwards, because it overwrites the array pointer.
    if (a->size <= 1) {
        GTexture::ChangeHandler* remaining = a->size ? a->data[0] : nullptr;
        GMemory::Free(a->data);
        GMemory::Free(a);
        HandlerArrayFlag = false;
        pHandler = remaining;
    }
}

void GChangeHandlerList::Call(GRenderer* renderer, GTexture::ChangeHandler::EventType event) const {
    if (!HandlerArrayFlag) {
        if (pHandler) pHandler->OnChange(renderer, event);
        return;
    }
    // Remove may shrink or free the array during the loop, so both the count and the entries are
    // taken beforehand. Handlers added meanwhile are first told at the next event, and one removed
    // meanwhile is still told in this round, so it must stay alive until then.
    unsigned n = pHandlerArray->size;
    GTexture::ChangeHandler** copy = static_cast<GTexture::ChangeHandler**>(GMemory::Alloc(sizeof(GTexture::ChangeHandler*) * n));
    std::memcpy(copy, pHandlerArray->data, sizeof(GTexture::ChangeHandler*) * n);
    for (unsigned i = 0; i < n; ++i) copy[i]->OnChange(renderer, event);
    GMemory::Free(copy);
}

unsigned GChangeHandlerList::Count() const {
    if (HandlerArrayFlag) return pHandlerArray->size;
    return pHandler ? 1 : 0;
}

namespace {
// Inserts directly behind the head, newest first. A null list leaves the node outside any list.
void Link(GRendererNode* node, GRendererNode* list) {
    if (!list) return;
    node->pPrev = list;
    node->pNext = list->pNext;
    if (list->pNext) list->pNext->pPrev = node;
    list->pNext = node;
}
void Unlink(GRendererNode* node) {
    if (!node->pNext && !node->pPrev) return;
    if (node->pPrev) node->pPrev->pNext = node->pNext;
    if (node->pNext) node->pNext->pPrev = node->pPrev;
    // Cleared links make a second call do nothing.
    node->pPrev = node->pNext = nullptr;
}
}  // namespace

GTextureImplNode::GTextureImplNode(GRendererNode* list) : UserHandle(nullptr) { Link(this, list); }
GTextureImplNode::~GTextureImplNode() { Unlink(this); }
GRenderTargetImplNode::GRenderTargetImplNode(GRendererNode* list) : UserHandle(nullptr) { Link(this, list); }
GRenderTargetImplNode::~GRenderTargetImplNode() { Unlink(this); }
