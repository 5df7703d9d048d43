#pragma once
// The seven value tables of an Object, as the object and the store see them.
//
// A table maps the tag of a value item to the item itself, ordered by the
// byte-wise order of the tags; every walk over a table (storing, reading,
// snapshots, JSON) follows that order. The tables hold non-owning pointers:
// the items are data members of the model object that registers them.

#include <map>
#include <string>

class Integer;
class IntegerVector;
class Quantity;
class QuantityVector;
class QuantityMatrix;
class String;
class StringVector;

using IntegerTable = std::map<std::string, Integer*>;               // table I
using IntegerVectorTable = std::map<std::string, IntegerVector*>;   // table IV
using QuantityTable = std::map<std::string, Quantity*>;             // table Q
using QuantityVectorTable = std::map<std::string, QuantityVector*>; // table QV
using QuantityMatrixTable = std::map<std::string, QuantityMatrix*>; // table QM
using StringTable = std::map<std::string, String*>;                 // table S
using StringVectorTable = std::map<std::string, StringVector*>;     // table SV
