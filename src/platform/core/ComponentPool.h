#pragma once
// Components of one class live side by side in slabs, so a frame that updates thousands of them
// walks memory in order instead of jumping between scattered heap blocks.

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace tobbin {

// A free list of equal-sized slots carved from slabs that are never returned while the game runs.
class SlotPool {
public:
    explicit SlotPool(size_t slotSize)
        : slotSize_((slotSize + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1)) {}
    SlotPool(const SlotPool&) = delete;
    ~SlotPool() {
        for (void* slab : slabs_)
            ::operator delete(slab, std::align_val_t(alignof(std::max_align_t)));
    }

    void* take() {
        if (!free_) grow();
        Slot* s = free_;
        free_ = s->next;
        return s;
    }
    void give(void* p) {
        Slot* s = static_cast<Slot*>(p);
        s->next = free_;
        free_ = s;
    }

private:
    struct Slot {
        Slot* next;
    };
    static constexpr size_t kSlotsPerSlab = 256;
    void grow() {
        char* slab = static_cast<char*>(
            ::operator new(slotSize_* kSlotsPerSlab, std::align_val_t(alignof(std::max_align_t))));
        slabs_.push_back(slab);
        // Thread the free list in address order so new components fill the slab front to back.
        for (size_t i = kSlotsPerSlab; i-- > 0;)
            give(slab + i * slotSize_);
    }
    size_t slotSize_;
    Slot* free_ = nullptr;
    std::vector<void*> slabs_;
};

template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}

    T* allocate(size_t n) {
        if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(pool().take());
    }
    void deallocate(T* p, size_t n) {
        if (n != 1) return ::operator delete(p);
        pool().give(p);
    }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const {
        return true;
    }

private:
    static SlotPool& pool() {
        // Never destroyed: class-wide instances may release their component during shutdown.
        static SlotPool* p = new SlotPool(sizeof(T) < sizeof(void*) ? sizeof(void*) : sizeof(T));
        return *p;
    }
};

// Creates a component in its class's pool. Under the address sanitizer components come from the
// ordinary heap, so a use after destruction is still caught.
template <class T>
std::shared_ptr<T> makePooled() {
#if defined(__SANITIZE_ADDRESS__)
    return std::make_shared<T>();
#else
    return std::allocate_shared<T>(PoolAllocator<T>());
#endif
}

}  // namespace tobbin
