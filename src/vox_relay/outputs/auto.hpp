// The output that speaks through the first active back-end at every call.
#pragma once

#include <memory>
#include <vector>

#include "vox_relay/outputs/base.hpp"
#include "vox_relay/outputs/output_class.hpp"

namespace vox_relay::outputs {

class Auto : public Output {
  public:
    // Constructs every registered back-end, in priority order. A back-end
    // whose construction raises OutputError is left out; any other error
    // leaves this construction unchanged.
    Auto();
    explicit Auto(const std::vector<OutputClass>& classes);

    // The first back-end whose is_active answers true, asked anew at every
    // call, or nullptr. Errors of is_active pass through.
    Output* get_first_available_output();

    std::optional<bool> speak(const std::string& text, bool interrupt = false) override;
    std::optional<bool> braille(const std::string& text, const Options& options = {}) override;
    // Forwards to the chosen back-end's speak, with `options` as
    // speak_with_options gives them; never brailles.
    void output(const std::string& text, const Options& options = {}) override;
    std::optional<bool> is_system_output() override;

    const std::vector<std::unique_ptr<Output>>& outputs() const noexcept { return outputs_; }

  private:
    std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace vox_relay::outputs
