#pragma once
// Holders for the parts of the floor-plan editor that few of its sources use: the part lives on
// the heap, so that the editor's header can declare its type ahead instead of including it. The
// holder keeps the way to destroy its part from where the part was made, so that a holder is moved,
// emptied and destroyed where the part's type is incomplete; making a part or reading it needs the
// part's header.
#include <memory>
#include <optional>
#include <utility>

namespace razad_planer {

// A part that may be absent, used as a `std::optional` of it.
template <class T>
class MaybePart {
public:
    MaybePart() = default;
    MaybePart(std::nullopt_t) {}
    MaybePart(MaybePart&&) noexcept = default;
    MaybePart& operator=(MaybePart&&) noexcept = default;
    ~MaybePart() = default;

    MaybePart& operator=(std::nullopt_t) noexcept {
        p_.reset();
        return *this;
    }
    MaybePart& operator=(const T& value) {
        if (p_)
            *p_ = value;
        else
            p_ = Ptr(new T(value), &destroy);
        return *this;
    }
    MaybePart& operator=(T&& value) {
        if (p_)
            *p_ = std::move(value);
        else
            p_ = Ptr(new T(std::move(value)), &destroy);
        return *this;
    }
    template <class... A>
    T& emplace(A&&... args) {
        p_.reset();
        p_ = Ptr(new T(std::forward<A>(args)...), &destroy);
        return *p_;
    }
    void reset() noexcept { p_.reset(); }

    bool has_value() const noexcept { return p_ != nullptr; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }

private:
    using Ptr = std::unique_ptr<T, void (*)(T*)>;
    static void destroy(T* part) { delete part; }
    Ptr p_{nullptr, nullptr};
};

// A part that is always present (made by the editor's constructor), reached with `->` and `*`.
template <class T>
class Part {
public:
    // Made in the editor's constructor, where `T` is complete.
    Part() : p_(new T(), &destroy) {}
    Part(Part&&) noexcept = default;
    Part& operator=(Part&&) noexcept = default;
    ~Part() = default;

    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }

private:
    static void destroy(T* part) { delete part; }
    std::unique_ptr<T, void (*)(T*)> p_;
};

}  // namespace razad_planer
