#pragma once
// The pieces every velmora-cli command builds its options from, so that all
// of them name, check and explain their values alike.

#include <initializer_list>
#include <string>

#include <CLI/CLI.hpp>

// Exit statuses of velmora-cli.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// JPEG quality the encoder takes as it is.
inline constexpr int kLeastJpegQuality = 50;
inline constexpr int kMostJpegQuality = 100;

// A subcommand with the options every command takes (--threads).
CLI::App* addCommand(CLI::App& cli, const std::string& name, const std::string& description);

// --settings FILE.INI: a 608-byte settings record read instead of the usual one.
CLI::Option* addSettingsOption(CLI::App& command, std::string& settingsFile);

// Accepts a file name whose last four characters are one of the endings, in any case.
CLI::Validator fileEndingIn(std::initializer_list<const char*> endings);

// Accepts a finite real number (no inf or nan).
CLI::Validator finiteNumber();

// Prints "velmora-cli: message" on stderr and returns kExitUsage.
int refuseUsage(const std::string& message);
