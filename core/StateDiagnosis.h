#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// What is wrong with a state that this product's state chunk starts, checked as every format's state
/// entry point checks it (CheckStateChunk) against the product's own parameters, without an instance of
/// the plug-in: for a host or a tool that holds the bytes a module refused and has to say why. The
/// bytes are the chunk alone; what follows it is not looked at. Empty when the chunk passes the check.
std::string DescribeStateProblem(std::span<const std::uint8_t> chunk, int& end);

/// The host parameters' values a state chunk holds, by parameter index, as the plug-in would hold them
/// after restoring it (a parameter the document does not name keeps its default): for a host that keeps
/// its own copy of every value beside the plug-in's state (LV2's ports). Empty when the chunk fails the
/// check of DescribeStateProblem.
std::vector<double> StateParamValues(std::span<const std::uint8_t> chunk);
