#pragma once

#include "platform/core/Memory.h"

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace velora::common {

/// The nodes of a doubly linked list and where they come from. With a block size of 1 each node is allocated and
/// deleted on its own; above that they are made a block at a time and recycled; with 0 there are none.
template <class T>
class LinkList
{
public:
    LinkList(LinkList const&) = delete;
    LinkList& operator=(LinkList const&) = delete;

protected:
    struct node
    {
        T value{};
        node* next = nullptr; ///< towards the tail
        node* prev = nullptr; ///< towards the head; also links the free list
    };

    explicit LinkList(int blockSize) : blockSize_(blockSize) {}

    ~LinkList()
    {
        while (tail_ != nullptr)
            returnNode(std::exchange(tail_, tail_->prev));
        for (int block = 0; block < blockCount_; ++block) {
            std::destroy_n(blocks_[block], blockSize_);
            internVantrel_PAL_free(blocks_[block]);
        }
        internVantrel_PAL_free(blocks_);
    }

    /// A node that holds `value` and follows `prev`; null when there is no memory.
    node* getNode(T const& value, node* prev)
    {
        if (blockSize_ == 1)
            return new (std::nothrow) node{value, nullptr, prev};
        if (freeList_ == nullptr && !addBlock_())
            return nullptr;
        node* const taken = std::exchange(freeList_, freeList_->prev);
        *taken = node{value, nullptr, prev};
        return taken;
    }

    /// Releases a node that is no longer linked, and what its value holds.
    void returnNode(node* unlinked)
    {
        if (blockSize_ == 1) {
            delete unlinked;
        } else if (unlinked != nullptr) {
            *unlinked = node{T(), nullptr, freeList_};
            freeList_ = unlinked;
        }
    }

    /// True when `n` nodes exist in blocks.
    bool reserveNodes(int n)
    {
        while (blockCount_ * static_cast<long long>(blockSize_) < n) {
            if (blockSize_ == 1 || !addBlock_())
                return false;
        }
        return true;
    }

    node* head_ = nullptr;
    node* tail_ = nullptr;
    int count_ = 0;

private:
    bool addBlock_()
    {
        if (blockSize_ < 1)
            return false;
        // NOLINTNEXTLINE(bugprone-sizeof-expression): the table holds pointers
        void* const table = internVantrel_PAL_realloc(blocks_, (blockCount_ + std::size_t{1}) * sizeof(node*));
        if (table == nullptr)
            return false;
        blocks_ = static_cast<node**>(table);

        auto* const block = static_cast<node*>(internVantrel_PAL_calloc(blockSize_, sizeof(node)));
        if (block == nullptr)
            return false;
        blocks_[blockCount_++] = block;
        for (int index = blockSize_ - 1; index >= 0; --index)
            freeList_ = new (block + index) node{T(), nullptr, freeList_};
        return true;
    }

    int const blockSize_;
    node** blocks_ = nullptr;
    int blockCount_ = 0;
    node* freeList_ = nullptr;
};

} // namespace velora::common
