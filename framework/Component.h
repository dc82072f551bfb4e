#pragma once

#include <cstddef>
#include <vector>

namespace fw {

// Base of everything with an owner: an owned component is destroyed together with
// its owner, unless it was destroyed first (it then leaves the owner's list).
class TComponent {
 public:
  explicit TComponent(TComponent* AOwner);
  virtual ~TComponent();

  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const noexcept { return owner_; }
  std::size_t ComponentCount() const noexcept { return components_.size(); }
  TComponent* Components(std::size_t index) const { return components_.at(index); }

  // True while a form designer edits the component; this framework has none.
  static constexpr bool IsDesigning() noexcept { return false; }

 private:
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component) noexcept;

  TComponent* owner_;
  std::vector<TComponent*> components_;
};

}  // namespace fw
