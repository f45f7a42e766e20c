#pragma once
// Small text helpers shared by the root and the controllers.
#include "Pelin/Pelin.h"

// Slot names carry the word "Ethernet"; the line-system entities of the same
// slot are keyed by the port name, in which that word reads "Port". Every
// occurrence is rewritten, case-sensitively, so the two mappings are inverse
// only for names that contain one word and not the other.
Pelin::String xcvrSlotToPortName( Pelin::String slotName );
Pelin::String portToXcvrSlotName( Pelin::String portName );

// A text read from a module (vendor name, part number, revision, serial
// number) made fit for a message: the spaces and tabs around it removed, and
// "n/a" when nothing is left or there is no text at all.
Pelin::String cleanupString( char const * text );
