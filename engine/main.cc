/*
 * Passes the command line to start(); if that returns, main yields 0.
 */
#include "engine/startup.hh"

int main(int argc, char** argv)
{
    uvak::engine::start(argc, argv);
}
