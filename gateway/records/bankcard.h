#pragma once
// Request and reply records of the bankcard operation(s).
