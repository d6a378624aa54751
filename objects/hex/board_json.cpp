/*
 * Gives the four hex data types their JSON overloads by forwarding each to the engine's templates.
 */
#include "engine/data/records.h"
#include "objects/hex/board.h"

Json::Value serializeJson(const Cell& v) { return Zarnith::_serialize(v); }
Json::Value serializeJson(const PAR& v) { return Zarnith::_serialize(v); }
Json::Value serializeJson(const Unit& v) { return Zarnith::_serialize(v); }
Json::Value serializeJson(const STATE& v) { return Zarnith::_serialize(v); }
// The Zarnith:: qualifier matters in these four: an unqualified call would choose this very
// overload and recurse without end.
bool deserializeJson(Cell& v, const Json::Value& json) { return Zarnith::deserializeJson(v, json); }
bool deserializeJson(PAR& v, const Json::Value& json) { return Zarnith::deserializeJson(v, json); }
bool deserializeJson(Unit& v, const Json::Value& json) { return Zarnith::deserializeJson(v, json); }
bool deserializeJson(STATE& v, const Json::Value& json) { return Zarnith::deserializeJson(v, json); }
