/*
 * Holds the printed wording of one language as a flat set of C strings, which TextsFor hands out
 * for a Language. The struct keeps bare pointers and owns nothing, so the strings must outlive
 * every use of the set.
 */
#pragma once

#include "Certificate.h"

namespace certificate {

// Every word the page prints, in one language.
struct Texts {
  // The members share one type, so two texts swapped in a positional initialiser still compile,
  // and one left out at the end becomes null.
  const char* title;
  const char* number;
  const char* page;  // "%d / %d"
  const char* endOfReport;
  const char* laboratory;
  const char* labName;
  const char* labAddress;
  const char* byLaboratory;  // a marked space the laboratory fills in
  const char* unit;
  const char* identifier;
  const char* detail;
  const char* asset;
  const char* port;
  const char* device;
  const char* byId;
  const char* none;
  const char* when;
  const char* calibrated;
  const char* local;
  const char* utc;
  const char* nextDue;
  const char* notSet;
  const char* weight;
  const char* weightId;
  const char* weightCertificate;
  const char* mass;
  const char* weightDue;
  const char* referenceAsGiven;  // a text outside the register
  const char* settings;
  const char* asFound;
  const char* asLeft;
  const char* fullScale;
  const char* decimalPoint;
  const char* rate;
  const char* from;
  const char* read;
  const char* written;
  const char* unknown;
  const char* calibrations;
  const char* operation;
  const char* zero;
  const char* load;
  const char* loadValue;
  const char* result;
  const char* time;
  const char* line;
  const char* ok;
  const char* failed;
  const char* uncertainty;
  const char* decisionRule;
  const char* people;
  const char* operatorName;
  const char* station;
  const char* program;
  const char* recordLine;
  const char* seq;
  const char* noSeq;
  const char* hash;
  const char* performedBy;
  const char* approvedBy;
  const char* signature;
  const char* date;
  const char* issued;
};

// Hands out a const reference, so the set has to live on after the call.
const Texts& TextsFor(Language language);

}  // namespace certificate
