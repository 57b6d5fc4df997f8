#pragma once
// A list whose elements are shared with the copies taken of it and copied only when written: an
// undo step that moved one point holds one new point, not copies of all the others.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace razad_planer {

namespace cow_detail {
// A number no list content had before: every change of any list takes the next one.
inline std::uint64_t next_generation() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}
}  // namespace cow_detail

template <class T>
class CowList {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        explicit const_iterator(typename std::vector<std::shared_ptr<T>>::const_iterator at) : at_(at) {}
        const T& operator*() const { return **at_; }
        const T* operator->() const { return at_->get(); }
        const T& operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() { ++at_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++at_; return old; }
        const_iterator& operator--() { --at_; return *this; }
        const_iterator operator--(int) { auto old = *this; --at_; return old; }
        const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        typename std::vector<std::shared_ptr<T>>::const_iterator at_;
    };

    CowList() = default;
    CowList(std::vector<T> items) { assign(std::move(items)); }  // NOLINT: a list converts freely
    CowList(const CowList&) = default;
    CowList& operator=(const CowList&) = default;
    CowList(CowList&& o) noexcept : items_(std::move(o.items_)), versions_(std::move(o.versions_)), generation_(o.generation_) {
        o.versions_.clear();
        o.changed();
    }
    CowList& operator=(CowList&& o) noexcept {
        if (this == &o) return *this;
        items_ = std::move(o.items_);
        versions_ = std::move(o.versions_);
        generation_ = o.generation_;
        o.versions_.clear();
        o.changed();
        return *this;
    }

    // Equal generations mean equal contents: a copy keeps its list's generation, every change
    // (including handing an element out for writing) takes a new one. Caches of what is derived
    // from the elements compare it.
    std::uint64_t generation() const { return generation_; }
    // The same for element i alone: a number no element had before, given anew whenever the
    // element is handed out for writing or put in; copies keep it. An element at i with the
    // version a cache saw at i is the one it saw, unchanged (also after others were removed or
    // put in before it).
    std::uint64_t version(std::size_t i) const { return versions_[i]; }
    const std::vector<std::uint64_t>& versions() const { return versions_; }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& operator[](std::size_t i) const { return *items_[i]; }
    const T& front() const { return *items_.front(); }
    const T& back() const { return *items_.back(); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

    // The element for writing: copied first when a copy of the list still shares it. Copies may
    // be read and dropped on other threads: the fence orders this thread's writes after the
    // reads of a copy that another thread has just let go.
    T& edit(std::size_t i) {
        changed();
        versions_[i] = generation_;
        std::shared_ptr<T>& item = items_[i];
        if (item.use_count() > 1) item = std::make_shared<T>(*item);
        else std::atomic_thread_fence(std::memory_order_acquire);
        return *item;
    }

    void push_back(T item) {
        changed();
        items_.push_back(std::make_shared<T>(std::move(item)));
        versions_.push_back(generation_);
    }
    void insert(std::size_t at, T item) {
        changed();
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::make_shared<T>(std::move(item)));
        versions_.insert(versions_.begin() + static_cast<std::ptrdiff_t>(at), generation_);
    }
    void erase(std::size_t at) {
        changed();
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
        versions_.erase(versions_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Removes the elements for which `pred(element)` holds; returns how many.
    template <class P>
    std::size_t erase_if(P pred) {
        changed();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (pred(std::as_const(*items_[i]))) continue;
            items_[kept] = std::move(items_[i]);
            versions_[kept] = versions_[i];
            ++kept;
        }
        const std::size_t removed = items_.size() - kept;
        items_.resize(kept);
        versions_.resize(kept);
        return removed;
    }
    void clear() {
        changed();
        items_.clear();
        versions_.clear();
    }
    void assign(std::vector<T> items) {
        changed();
        items_.clear();
        versions_.clear();
        items_.reserve(items.size());
        versions_.reserve(items.size());
        for (T& item : items) {
            items_.push_back(std::make_shared<T>(std::move(item)));
            versions_.push_back(cow_detail::next_generation());
        }
    }
    // A plain copy of the elements, for saving and sending.
    std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }

    friend bool operator==(const CowList& a, const CowList& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a.items_[i] != b.items_[i] && !(a[i] == b[i])) return false;
        return true;
    }

    // Puts `item` in place of element i; copies that share the old element keep it. A change like
    // any other: caches keyed on the generation see it.
    void replace(std::size_t i, T item) {
        changed();
        items_[i] = std::make_shared<T>(std::move(item));
        versions_[i] = generation_;
    }

private:
    void changed() { generation_ = cow_detail::next_generation(); }

    std::vector<std::shared_ptr<T>> items_;
    std::vector<std::uint64_t> versions_;  // of each element
    std::uint64_t generation_ = cow_detail::next_generation();
};

// How element values of a merge are written into a shared list (see razad_shared::delta::set_value).
template <class T>
void replace_at(CowList<T>& list, std::size_t i, T value) {
    list.replace(i, std::move(value));
}
template <class T, class Pred>
void remove_where(CowList<T>& list, Pred pred) {
    list.erase_if(pred);
}

}  // namespace razad_planer
